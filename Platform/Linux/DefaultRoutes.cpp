/*
 * Finds the interfaces that hold a default route by filtering the text of the kernel's two routing
 * tables. The reader fetches one table after the other; the parser for that table walks it line by
 * line, cuts the line into fields and keeps the interface name when the destination, flags and
 * name pass. The parsers work on plain text and open no file, and a line that does not fit is
 * dropped without an error. The result is the union of both tables.
 */
#include "Platform/Linux/DefaultRoutes.h"

#include <array>
#include <charconv>
#include <optional>

#include <net/route.h>

#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcNetDev.h"

namespace tallyvane::DefaultRoutes {

namespace {

// The white-space separated fields of one line; false when it has fewer than `Count`.
template <std::size_t Count> bool split(std::string_view line, std::array<std::string_view, Count>& fields)
{
    std::size_t found = 0;
    while (found < Count) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            return false;
        line.remove_prefix(start);
        const auto end = line.find_first_of(" \t");
        fields[found++] = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view() : line.substr(end);
    }
    // Text after the last wanted field is ignored, so longer lines still pass.
    return true;
}

std::optional<unsigned> hex(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The whole text must be a number: the header's "Flags" starts with the hex digit F but stops
    // at "l", so it gives no value.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool allZeros(std::string_view text)
{
    return !text.empty() && text.find_first_not_of('0') == std::string_view::npos;
}

// A route that is up and does not reject its traffic.
bool carries(std::string_view flagsText)
{
    const auto flags = hex(flagsText);
    return flags && (*flags & RTF_UP) != 0 && (*flags & RTF_REJECT) == 0;
}

bool plausibleName(std::string_view name)
{
    return name != "lo" && ProcNetDev::isInterfaceName(name);
}

template <class Each> void eachLine(std::string_view text, Each each)
{
    while (!text.empty()) {
        const auto newline = text.find('\n');
        each(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    }
}

} // namespace

std::set<std::string> fromIPv4Table(std::string_view text)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the header line fails the tests.
    std::set<std::string> names;
    eachLine(text, [&names](std::string_view line) {
        std::array<std::string_view, 8> fields;
        if (split(line, fields) && allZeros(fields[1]) && allZeros(fields[7]) && carries(fields[3])
            && plausibleName(fields[0]))
            names.emplace(fields[0]);
    });
    return names;
}

std::set<std::string> fromIPv6Table(std::string_view text)
{
    // Destination, its prefix length, source, its prefix length, next hop, metric, references,
    // use, flags, interface.
    std::set<std::string> names;
    eachLine(text, [&names](std::string_view line) {
        std::array<std::string_view, 10> fields;
        if (split(line, fields) && fields[0].size() == 32 && allZeros(fields[0]) && allZeros(fields[1])
            && carries(fields[8]) && plausibleName(fields[9]))
            names.emplace(fields[9]);
    });
    return names;
}

std::set<std::string> Reader::read()
{
    std::set<std::string> names;
    // Both reads are given m_text, so the names of the first table are copied into strings before
    // the second read. A table that cannot be read adds no names.
    if (const auto text = ProcFile::readKept(m_ipv4, m_procNet / "route", m_text, kMaxTableBytes))
        names = fromIPv4Table(*text);
    if (const auto text = ProcFile::readKept(m_ipv6, m_procNet / "ipv6_route", m_text, kMaxTableBytes))
        names.merge(fromIPv6Table(*text));
    return names;
}

} // namespace tallyvane::DefaultRoutes
