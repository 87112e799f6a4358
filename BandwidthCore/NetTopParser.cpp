#include "BandwidthCore/NetTopParser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::NetTopParser {

namespace {

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto comma = line.find(',');
        parts.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return parts;
        line.remove_prefix(comma + 1);
    }
}

} // namespace

std::optional<ProcessTraffic> parseRow(std::string_view line, std::size_t receivedColumn, std::size_t sentColumn)
{
    const auto parts = fields(line);
    if (parts.size() <= std::max(receivedColumn, sentColumn))
        return std::nullopt;
    // "name.pid": names may hold dots, so the last one separates.
    const std::string_view first = parts.front();
    const auto dot = first.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const auto pid = Text::integer<std::int64_t>(first.substr(dot + 1));
    const auto received = Text::integer<std::uint64_t>(parts[receivedColumn]);
    const auto sent = Text::integer<std::uint64_t>(parts[sentColumn]);
    if (!pid || !received || !sent)
        return std::nullopt;
    return ProcessTraffic { std::string(first.substr(0, dot)), *pid, *received, *sent, 0, 0 };
}

std::vector<ProcessTraffic> parse(std::string_view output)
{
    const std::string text = Utf8Text::replacingInvalid(output);
    const auto lines = Utf8Text::lines(text);
    const auto header = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
        return line.find("bytes_in") != std::string_view::npos && line.find("bytes_out") != std::string_view::npos;
    });
    if (header == lines.end())
        return {};
    const auto columns = fields(*header);
    const auto receivedColumn = std::find(columns.begin(), columns.end(), "bytes_in");
    const auto sentColumn = std::find(columns.begin(), columns.end(), "bytes_out");
    if (receivedColumn == columns.end() || sentColumn == columns.end())
        return {};

    std::vector<ProcessTraffic> rows;
    for (auto line = std::next(header); line != lines.end(); ++line) {
        if (auto row
            = parseRow(*line, std::size_t(receivedColumn - columns.begin()), std::size_t(sentColumn - columns.begin())))
            rows.push_back(std::move(*row));
    }
    return rows;
}

} // namespace tallyvane::NetTopParser
