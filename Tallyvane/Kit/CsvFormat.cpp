#include "Tallyvane/Kit/CsvFormat.h"

#include <regex>

namespace tallyvane::CsvFormat {

std::string text(const Rows& rows)
{
    std::string result;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                result += ',';
            result += '"';
            for (char c : spreadsheetSafe(row[i])) {
                if (c == '"')
                    result += '"';
                result += c;
            }
            result += '"';
        }
        result += '\n';
    }
    if (rows.empty())
        result += '\n';
    return result;
}

std::string spreadsheetSafe(std::string_view field)
{
    if (field.empty())
        return {};
    const char first = field.front();
    if (first != '=' && first != '+' && first != '-' && first != '@' && first != '\t' && first != '\r')
        return std::string(field);
    static const std::regex number(R"([+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?)");
    if (std::regex_match(field.begin(), field.end(), number))
        return std::string(field);
    return "'" + std::string(field);
}

std::string safeFileName(std::string_view name)
{
    std::string result;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        result += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '-' : c;
    }
    const auto firstKept = result.find_first_not_of('.');
    result.erase(0, firstKept == std::string::npos ? result.size() : firstKept);
    return result.empty() ? "export.csv" : result;
}

} // namespace tallyvane::CsvFormat
