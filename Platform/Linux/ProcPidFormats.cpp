/*
 * Parses the text of per-process files without touching the file system, so the functions share no
 * state and can be called in any order. Most work on views that shrink from the front as lines or
 * fields are taken, and copy only the text they return. Names, arguments and cgroup paths have
 * invalid UTF-8 replaced on the way out. A required field that is missing or malformed gives no
 * value, whereas status() leaves just that field empty.
 */
#include "Platform/Linux/ProcPidFormats.h"

#include <array>

#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"

namespace tallyvane::ProcPidFormats {

namespace {

// The next line of `text`, which moves past it.
std::string_view nextLine(std::string_view& text)
{
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    // Without a newline the rest of the text is the line and nothing remains, which ends the
    // callers' loops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// The unit is required, so a bare number gives no value. " 1234 kB" becomes 1234 * 1024 = 1263616
// bytes.
std::optional<std::uint64_t> kilobytes(std::string_view value)
{
    value = Text::trimmed(value);
    if (!value.ends_with(" kB"))
        return std::nullopt;
    const auto number = Text::integer<std::uint64_t>(Text::trimmed(value.substr(0, value.size() - 3)));
    // A number above this bound would wrap around when multiplied.
    if (!number || *number > UINT64_MAX / 1024)
        return std::nullopt;
    return *number * 1024;
}

} // namespace

std::optional<Stat> stat(std::string_view text)
{
    const auto open = text.find('(');
    // The last parenthesis ends the name, as a process can put ")" in its own: "7 (a) b) S 1" has
    // the name "a) b" and the state S.
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    Stat result;
    result.name = Utf8Text::replacingInvalid(text.substr(open + 1, close - open - 1));
    // After the name: state (3), ppid (4), ... utime (14), stime (15), cutime (16), cstime (17),
    // ... starttime (22), vsize (23), rss (24). Counted from field 3.
    std::array<std::string_view, 22> after {};
    std::string_view rest = text.substr(close + 1);
    std::size_t count = 0;
    while (count < after.size()) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        // The newline ends a field too, so it never sticks to the last one of the line.
        const auto end = rest.find_first_of(" \n");
        after[count++] = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    // A text cut before field 24 is refused whole, so no field is left at zero as if it had been
    // read.
    if (count < after.size())
        return std::nullopt;
    // Takes the field numbers of the proc manual: field 3 is after[0] and field 24 is after[21],
    // the last one kept.
    const auto field = [&](std::size_t number) { return after[number - 3]; };
    const auto ppid = Text::integer<std::int32_t>(field(4));
    const auto utime = Text::integer<std::uint64_t>(field(14));
    const auto stime = Text::integer<std::uint64_t>(field(15));
    // The kernel prints the children's times signed.
    const auto cutime = Text::integer<std::int64_t>(field(16));
    const auto cstime = Text::integer<std::int64_t>(field(17));
    const auto start = Text::integer<std::uint64_t>(field(22));
    const auto rss = Text::integer<std::uint64_t>(field(24));
    // Negative children's times are refused here, since the casts below would turn them into huge
    // tick counts.
    if (!ppid || !utime || !stime || !cutime || !cstime || !start || !rss || *cutime < 0 || *cstime < 0)
        return std::nullopt;
    result.ppid = *ppid;
    result.userTicks = *utime;
    result.systemTicks = *stime;
    result.childUserTicks = std::uint64_t(*cutime);
    result.childSystemTicks = std::uint64_t(*cstime);
    result.startTicks = *start;
    result.residentPages = *rss;
    return result;
}

// An absent line leaves its field without a value, which a caller can tell from a real 0. Kernel
// threads, for one, have no Vm lines.
Status status(std::string_view text)
{
    Status result;
    while (!text.empty()) {
        const auto line = nextLine(text);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const auto name = line.substr(0, colon);
        const auto value = line.substr(colon + 1);
        if (name == "Uid") {
            // Real, effective, saved, file-system.
            auto rest = Text::trimmed(value);
            // The first number is skipped to reach the second: "1000\t0\t0\t0" gives the effective
            // user 0.
            const auto tab = rest.find_first_of(" \t");
            if (tab != std::string_view::npos) {
                rest = Text::trimmed(rest.substr(tab));
                result.effectiveUid = Text::integer<std::uint32_t>(rest.substr(0, rest.find_first_of(" \t")));
            }
        } else if (name == "VmRSS") {
            result.vmRSS = kilobytes(value);
        } else if (name == "RssAnon") {
            result.rssAnon = kilobytes(value);
        } else if (name == "RssShmem") {
            result.rssShmem = kilobytes(value);
        } else if (name == "VmSwap") {
            result.vmSwap = kilobytes(value);
        }
    }
    return result;
}

std::optional<std::uint64_t> schedUtilisation(std::string_view text)
{
    // "se.avg.util_avg                              :                  448": names are padded.
    while (!text.empty()) {
        const auto line = nextLine(text);
        const auto colon = line.find(':');
        // The whole padded name is compared, so a longer key that merely contains this one does
        // not match. The first match decides, even when its value is not a number.
        if (colon != std::string_view::npos && Text::trimmed(line.substr(0, colon)) == "se.avg.util_avg")
            return Text::integer<std::uint64_t>(Text::trimmed(line.substr(colon + 1)));
    }
    return std::nullopt;
}

// Reads the second number alone: "2500 300 120 5 0 90 0" gives 300. The fields after it are not
// checked.
std::optional<std::uint64_t> statmResidentPages(std::string_view text)
{
    text = Text::trimmed(text);
    const auto first = text.find(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first + 1);
    return Text::integer<std::uint64_t>(text.substr(0, text.find(' ')));
}

std::optional<Statm> statm(std::string_view text)
{
    // "size resident shared text lib data dt"
    std::array<std::uint64_t, 3> fields {};
    // Trimmed first, so that a final newline does not stick to the third number when the text ends
    // there.
    text = Text::trimmed(text);
    for (auto& field : fields) {
        const auto end = text.find(' ');
        const auto value = Text::integer<std::uint64_t>(text.substr(0, end));
        if (!value)
            return std::nullopt;
        field = *value;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // Refusing more shared than resident pages lets a caller subtract the two unsigned counts
    // without wrapping.
    if (fields[2] > fields[1])
        return std::nullopt;
    return Statm { fields[1], fields[2] };
}

std::vector<std::string> arguments(std::string_view bytes)
{
    std::vector<std::string> result;
    while (!bytes.empty()) {
        const auto end = bytes.find('\0');
        // Dropping empty pieces means a position in the result may differ from the process's own
        // argument index: "a\0\0b\0" gives "a" and "b".
        if (end != 0)
            result.push_back(Utf8Text::replacingInvalid(bytes.substr(0, end)));
        // The last piece may lack its NUL, when the read was cut at the limit or the process
        // rewrote its arguments; it is kept as it stands.
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return result;
}

std::optional<std::string> unifiedCgroup(std::string_view text)
{
    while (!text.empty()) {
        const auto line = nextLine(text);
        // Lines of the older hierarchies start with another number, so "0::/user.slice" gives
        // "/user.slice" wherever it stands in the file.
        if (line.starts_with("0::"))
            return Utf8Text::replacingInvalid(line.substr(3));
    }
    return std::nullopt;
}

std::optional<std::string> flatpakApplication(std::string_view text)
{
    bool inApplication = false;
    while (!text.empty()) {
        const auto line = Text::trimmed(nextLine(text));
        if (line.starts_with('[')) {
            // Any other group heading switches this off again, so a "name" key in a later group is
            // not taken.
            inApplication = line == "[Application]";
        } else if (inApplication && line.starts_with("name")) {
            // A key file allows blanks around "=".
            const auto rest = Text::trimmed(line.substr(4));
            // This also passes over longer keys that begin with "name", since the rest of such a
            // line starts with a letter instead of "=".
            if (!rest.starts_with('='))
                continue;
            const auto name = Text::trimmed(rest.substr(1));
            // An empty name ends the search; a later "name" line is not tried.
            if (name.empty())
                return std::nullopt;
            return Utf8Text::replacingInvalid(name);
        }
    }
    return std::nullopt;
}

std::optional<std::string> snapName(std::string_view path)
{
    constexpr std::string_view prefix = "/snap/";
    if (!path.starts_with(prefix))
        return std::nullopt;
    path.remove_prefix(prefix.size());
    // The name must be followed by a slash: "/snap/editor/12/run" gives "editor", while
    // "/snap/editor" gives none.
    const auto slash = path.find('/');
    // /snap/bin holds the launchers, not a snap.
    if (slash == 0 || slash == std::string_view::npos || path.substr(0, slash) == "bin")
        return std::nullopt;
    return std::string(path.substr(0, slash));
}

} // namespace tallyvane::ProcPidFormats
