/*
 * Turns the text of the interface table into entries, one line at a time. parse() cuts the lines
 * and parseLine() accepts one only with a valid name, a colon and exactly sixteen numbers. The
 * table's two heading lines have no colon and drop out by the same rule, so nothing counts lines
 * to skip them.
 */
#include "Platform/Linux/ProcNetDev.h"
#include "MeterCore/Text.h"

#include <array>
#include <charconv>
#include <optional>

namespace tallyvane::ProcNetDev {

namespace {

constexpr std::size_t kMaxNameBytes = 15; // IFNAMSIZ less the terminating zero
constexpr std::size_t kFields = 16; // eight receive columns, then eight transmit columns
constexpr std::size_t kTransmitBytes = 8;

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    return Text::trimmed(text, " \t");
}

std::optional<Entry> parseLine(std::string_view line)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = trimmed(line.substr(0, colon));
    if (!isInterfaceName(name))
        return std::nullopt;

    std::array<std::uint64_t, kFields> values {};
    // The split is at the colon, not at white space, because the kernel may print the first number
    // right after it, as in "eth0:100".
    std::string_view rest = line.substr(colon + 1);
    for (auto& value : values) {
        rest = trimmed(rest);
        const auto end = rest.find_first_of(" \t");
        const std::string_view token = rest.substr(0, end);
        const auto number = Text::integer<std::uint64_t>(token);
        if (!number)
            return std::nullopt;
        value = *number;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    // A seventeenth column refuses the line, as the positions used below might then no longer
    // hold.
    if (!trimmed(rest).empty())
        return std::nullopt;
    // Column 0 is the bytes received and column 8 the first transmit column, the bytes sent.
    return Entry { std::string(name), values[0], values[kTransmitBytes] };
}

} // namespace

bool isInterfaceName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, and a UTF-8
        // name would be refused as control characters.
        if (c == '/' || c == ':' || isSpace(c) || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

std::vector<Entry> parse(std::string_view text)
{
    std::vector<Entry> entries;
    // The cap counts accepted entries, so skipped lines do not use it up.
    while (!text.empty() && entries.size() < kMaxEntries) {
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (auto entry = parseLine(line))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace tallyvane::ProcNetDev
