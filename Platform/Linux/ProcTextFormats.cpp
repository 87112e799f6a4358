/*
 * Turns the text of several kernel files under /proc into typed values without opening a file
 * itself. The parsers go line by line over views into the caller's text, and what they return owns
 * its strings or holds plain numbers, so the text may go away afterwards. Both memInfo overloads
 * share one walk and differ only in the filter they pass to it. mountHolding works on the list
 * that mountInfo builds and relies on its order, since a later mount covers an earlier one at the
 * same point.
 */
#include "Platform/Linux/ProcTextFormats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "MeterCore/Text.h"

namespace tallyvane::ProcTextFormats {

namespace {

// The first "avg10=" field decides: "some avg10=1.25 avg60=0.80" gives 1.25, and a figure that is
// unreadable or not finite gives none without looking further.
std::optional<double> avg10(std::string_view line)
{
    for (const auto field : Text::words(line)) {
        if (field.starts_with("avg10=")) {
            const auto value = Text::decimal(field.substr(6));
            return value && std::isfinite(*value) ? value : std::nullopt;
        }
    }
    return std::nullopt;
}

// Mount points escape space, tab, newline and backslash as three octal digits.
std::string unescapeOctal(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // The size test guarantees three characters after the backslash, and the end pointer must
        // reach the third, so "\04x" stays as written. The bound of 256 keeps "\777" (511) from
        // being cut down to one byte.
        if (text[i] == '\\' && i + 4 <= text.size()
            && std::from_chars(text.data() + i + 1, text.data() + i + 4, value, 8).ptr == text.data() + i + 4
            && value < 256) {
            result += char(value);
            // Three digits here and the loop's own step pass the whole escape: "\040" is 32, a
            // single space.
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

// "Name:   123 kB": the name and the value in bytes (kB × 1024, a value without a unit as it
// stands); none for a line that does not read. Walks the line without building anything.
std::optional<std::pair<std::string_view, std::uint64_t>> memInfoLine(std::string_view line)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    auto rest = line.substr(colon + 1);
    // By hand: find_first_of looks each character up in the set with a call of its own.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Takes the next word off the front of `rest`, so the calls below depend on their order; it
    // returns an empty view once nothing is left.
    const auto nextWord = [&rest, blank] {
        std::size_t start = 0;
        while (start < rest.size() && blank(rest[start]))
            ++start;
        std::size_t end = start;
        while (end < rest.size() && !blank(rest[end]))
            ++end;
        const auto word = rest.substr(start, end - start);
        rest.remove_prefix(end);
        return word;
    };
    const auto number = nextWord();
    const auto unit = nextWord();
    // One number, then "kB" or nothing, then the end of the line. The third call to nextWord looks
    // for leftovers, so "Name: 5 kB more" is refused.
    if (number.empty() || !nextWord().empty() || (!unit.empty() && unit != "kB"))
        return std::nullopt;
    const auto value = Text::integer<std::uint64_t>(number);
    const std::uint64_t scale = unit.empty() ? 1 : 1024;
    // Checked before multiplying, as an unsigned product would wrap silently: with kB the largest
    // value accepted is 18014398509481983.
    if (!value || *value > UINT64_MAX / scale)
        return std::nullopt;
    return std::pair(line.substr(0, colon), *value * scale);
}

// `wanted` sees the name as a view, so a field that is filtered out costs no string. A name that
// occurs twice keeps its last value.
template <class Wanted> MemInfo memInfoOf(std::string_view text, Wanted wanted)
{
    MemInfo info;
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        if (const auto field = memInfoLine(text.substr(0, end)); field && wanted(field->first))
            info.insert_or_assign(std::string(field->first), field->second);
        // The last line may lack its newline; the min keeps the step within the text, and the loop
        // then ends.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return info;
}

} // namespace

MemInfo memInfo(std::string_view text)
{
    return memInfoOf(text, [](std::string_view) { return true; });
}

MemInfo memInfo(std::string_view text, std::span<const std::string_view> names)
{
    return memInfoOf(text, [names](std::string_view name) { return std::ranges::find(names, name) != names.end(); });
}

std::optional<PressureStall> pressure(std::string_view text)
{
    std::optional<double> some;
    std::optional<double> full;
    for (const auto line : Text::pieces(text, '\n')) {
        if (line.starts_with("some "))
            some = avg10(line);
        else if (line.starts_with("full "))
            full = avg10(line);
    }
    // A later line of the same kind replaces the earlier figure, even with none if it does not
    // read.
    if (!some || !full)
        return std::nullopt;
    return PressureStall { *some, *full };
}

std::optional<RadioReading> wireless(std::string_view text, std::string_view interface)
{
    // "wlan0: 0000   54.  -56.  -256        0 ..." : status, link quality, level, noise.
    for (const auto line : Text::pieces(text, '\n')) {
        const auto colon = line.find(':');
        // The name is padded with blanks in the file, so it is trimmed before comparing. Heading
        // lines fall out here too.
        if (colon == std::string_view::npos || Text::trimmed(line.substr(0, colon)) != interface)
            continue;
        const auto parts = Text::words(line.substr(colon + 1));
        if (parts.size() < 4)
            return std::nullopt;
        // The kernel prints the figures with a trailing point, "-56.", which is taken off before
        // parsing.
        const auto level = Text::decimal(Text::trimmed(parts[2], "."));
        const auto noise = Text::decimal(Text::trimmed(parts[3], "."));
        // Written as a negated range so that a NaN, which fails both comparisons, is refused as
        // well.
        if (!level || !(*level >= -256 && *level <= 0))
            return std::nullopt;
        RadioReading radio;
        radio.signal = int(*level);
        // -256 is the driver's "no noise figure".
        if (noise && *noise > -256 && *noise < 0)
            radio.noise = int(*noise);
        return radio;
    }
    return std::nullopt;
}

std::optional<TcpOpenings> tcpOpenings(std::string_view text)
{
    // "Tcp: RtoAlgorithm RtoMin ... ActiveOpens PassiveOpens ..." then the values.
    std::vector<std::string_view> names;
    for (const auto line : Text::pieces(text, '\n')) {
        // The colon keeps a "TcpExt:" line from matching.
        if (!line.starts_with("Tcp:"))
            continue;
        const auto fields = Text::words(line.substr(4));
        if (names.empty()) {
            names = fields;
            continue;
        }
        // Equal counts make one index valid for both lists: names "RtoMin ActiveOpens
        // PassiveOpens" over values "200 31 4" give active 31 and passive 4.
        if (fields.size() != names.size())
            return std::nullopt;
        std::optional<std::uint64_t> active, passive;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "ActiveOpens")
                active = Text::integer<std::uint64_t>(fields[i]);
            else if (names[i] == "PassiveOpens")
                passive = Text::integer<std::uint64_t>(fields[i]);
        }
        if (!active || !passive)
            return std::nullopt;
        return TcpOpenings { *active, *passive };
    }
    return std::nullopt;
}

std::vector<Mount> mountInfo(std::string_view text)
{
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
    std::vector<Mount> mounts;
    for (const auto line : Text::pieces(text, '\n')) {
        const auto parts = Text::words(line);
        // Six fixed fields come first, then any number of optional ones up to the "-". In the line
        // above "master:1" is field 6, the separator 7, the type 8 and the source 9.
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-")
            ++separator;
        // Also catches a line without a separator, where the search stopped at the end of the
        // fields.
        if (parts.size() < 5 || separator + 2 >= parts.size())
            continue;
        mounts.push_back({ unescapeOctal(parts[4]), unescapeOctal(parts[separator + 2]),
            std::string(parts[separator + 1]), unescapeOctal(parts[3]) });
    }
    return mounts;
}

std::optional<Mount> mountHolding(const std::vector<Mount>& mounts, std::string_view path)
{
    std::optional<Mount> best;
    for (const auto& mount : mounts) {
        const std::string_view point = mount.mountPoint;
        // "/mnt" holds "/mnt" and "/mnt/a" but not "/mnt2". The root needs its own case, because
        // in "/home" the character after the "/" prefix is "h", not a slash.
        const bool holds
            = point == "/" || (path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/'));
        // With >= a later mount at the same point replaces the earlier one.
        if (holds && (!best || point.size() >= best->mountPoint.size()))
            best = mount;
    }
    return best;
}

} // namespace tallyvane::ProcTextFormats
