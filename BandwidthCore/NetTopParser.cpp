/*
 * Converts comma-separated tool output into per-process rows. It finds the header line first,
 * takes the positions of the two byte columns from it, and then parses each line after it with
 * those positions. Lines that do not fit are dropped one by one, so stray text costs only its own
 * row.
 */
#include "BandwidthCore/NetTopParser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "MeterCore/Utf8Text.h"

namespace tallyvane::NetTopParser {

namespace {

// Keeps empty fields, so column indexes stay aligned: "a,,b" gives three parts and an empty line
// gives one empty part. The parts are views into the line and must not outlive its text.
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

// Digits only after one optional sign; from_chars alone would accept neither "+" nor reject "".
template <class Integer> std::optional<Integer> integer(std::string_view text, bool allowMinus)
{
    // Where a minus is not allowed it stays in the text and fails the digit test below.
    const bool minus = allowMinus && !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || minus))
        text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Digits that overflow 64 bits are reported as an error here, so the number is rejected rather
    // than capped.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if constexpr (std::is_signed_v<Integer>) {
        constexpr std::uint64_t max = std::uint64_t(std::numeric_limits<Integer>::max());
        // A negative number may be one larger in magnitude than a positive one, which admits the
        // smallest value of the type.
        if (magnitude > max + (minus ? 1 : 0))
            return std::nullopt;
        // Negating while still unsigned avoids signed overflow at that smallest value; the
        // conversion then wraps to the right negative number.
        return minus ? Integer(0 - magnitude) : Integer(magnitude);
    } else {
        return Integer(magnitude);
    }
}

} // namespace

std::optional<ProcessTraffic> parseRow(std::string_view line, std::size_t receivedColumn, std::size_t sentColumn)
{
    const auto parts = fields(line);
    // The larger index must exist, since both columns are read without further checks. With
    // columns 1 and 2, "my.tool.123,500,200" gives name my.tool, pid 123, 500 received and 200
    // sent.
    if (parts.size() <= std::max(receivedColumn, sentColumn))
        return std::nullopt;
    // "name.pid": names may hold dots, so the last one separates.
    const std::string_view first = parts.front();
    const auto dot = first.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const auto pid = integer<std::int64_t>(first.substr(dot + 1), true);
    const auto received = integer<std::uint64_t>(parts[receivedColumn], false);
    const auto sent = integer<std::uint64_t>(parts[sentColumn], false);
    if (!pid || !received || !sent)
        return std::nullopt;
    return ProcessTraffic { std::string(first.substr(0, dot)), *pid, *received, *sent, 0, 0 };
}

std::vector<ProcessTraffic> parse(std::string_view output)
{
    const std::string text = Utf8Text::replacingInvalid(output);
    const auto lines = Utf8Text::lines(text);
    // This substring search only locates a candidate line; the exact field match below decides. If
    // the first candidate has the names merely inside longer ones, the result is empty and no
    // later line is tried.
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
    // A repeated header with the same columns yields no row, because its byte fields are not
    // numbers. Rows are not merged, so a process listed twice appears twice.
    for (auto line = std::next(header); line != lines.end(); ++line) {
        if (auto row
            = parseRow(*line, std::size_t(receivedColumn - columns.begin()), std::size_t(sentColumn - columns.begin())))
            rows.push_back(std::move(*row));
    }
    return rows;
}

} // namespace tallyvane::NetTopParser
