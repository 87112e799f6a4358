/*
 * Builds CSV text field by field: appendRow and text both send each value through appendField,
 * which makes control characters visible, adds an apostrophe where a spreadsheet could read a
 * formula, then quotes. The functions keep no state between calls. File names go through a
 * separate byte filter.
 */
#include "Tallyvane/Kit/CsvFormat.h"

#include <algorithm>

#include "MeterCore/Utf8Text.h"

namespace tallyvane::CsvFormat {

namespace {

// [+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)? in one pass.
bool isPlainNumber(std::string_view field)
{
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t first = at;
        while (at < field.size() && field[at] >= '0' && field[at] <= '9')
            ++at;
        return at - first;
    };
    if (at < field.size() && (field[at] == '+' || field[at] == '-'))
        ++at;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // a lone "-" fail.
    std::size_t mantissa = digits();
    if (at < field.size() && field[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (at < field.size() && (field[at] == 'e' || field[at] == 'E')) {
        ++at;
        if (at < field.size() && (field[at] == '+' || field[at] == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    // Leftover text disqualifies the field: "-1+2" stops at the second sign, at 2 of 4, so it
    // still gets its apostrophe.
    return at == field.size();
}

bool needsApostrophe(std::string_view field)
{
    if (field.empty())
        return false;
    const char first = field.front();
    if (first != '=' && first != '+' && first != '-' && first != '@' && first != '\t' && first != '\r')
        return false;
    return !isPlainNumber(field);
}

// Line breaks and tabs stay: inside the quotes a reader takes them as the field's own. Any other
// control character (an escape in a process name), a mark that reorders text or an invalid byte is
// shown as the page shows it.
bool keptAsIs(char c)
{
    return c == '\n' || c == '\r' || c == '\t';
}

std::string visibleOutsideBreaks(std::string_view raw)
{
    std::string cleaned;
    for (std::size_t start = 0;;) {
        // With no break left, kept is npos; substr clamps the huge length to the end, so the tail
        // is cleaned before the return.
        const std::size_t kept = raw.find_first_of("\n\r\t", start);
        cleaned += Utf8Text::visibleControls(raw.substr(start, kept - start));
        if (kept == std::string_view::npos)
            return cleaned;
        cleaned += raw[kept];
        start = kept + 1;
    }
}

void appendField(std::string& out, std::string_view raw)
{
    // Printable ASCII, most of every export, as it is.
    const bool plain
        = std::all_of(raw.begin(), raw.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || keptAsIs(c); });
    // Declared outside the choice because field may be a view into it and must stay valid until
    // the loop below ends.
    const std::string cleaned = plain ? std::string() : visibleOutsideBreaks(raw);
    const std::string_view field = plain ? raw : std::string_view(cleaned);
    out += '"';
    // Tested on the cleaned text, since that is what gets written. The apostrophe goes inside the
    // quotes, as part of the value.
    if (needsApostrophe(field))
        out += '\'';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

void appendRow(std::string& out, std::initializer_list<std::string_view> fields)
{
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            out += ',';
        first = false;
        appendField(out, field);
    }
    out += '\n';
}

std::string text(const Rows& rows)
{
    std::string result;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                result += ',';
            appendField(result, row[i]);
        }
        result += '\n';
    }
    // No rows at all still give a single line feed, never an empty string.
    if (rows.empty())
        result += '\n';
    return result;
}

std::string spreadsheetSafe(std::string_view field)
{
    return needsApostrophe(field) ? "'" + std::string(field) : std::string(field);
}

std::string safeFileName(std::string_view name)
{
    std::string result;
    for (char c : name) {
        // Compared unsigned: where char is signed, bytes of non-ASCII UTF-8 letters are negative
        // and would count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        result += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '-' : c;
    }
    // Dots go after the separators are replaced: "../a" becomes "..-a", then "-a". A name of dots
    // alone is erased whole and falls back.
    const auto firstKept = result.find_first_not_of('.');
    result.erase(0, firstKept == std::string::npos ? result.size() : firstKept);
    return result.empty() ? "export.csv" : result;
}

} // namespace tallyvane::CsvFormat
