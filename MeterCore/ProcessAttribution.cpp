#include "MeterCore/ProcessAttribution.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <unordered_set>

namespace tallyvane::ProcessAttribution {

namespace {

std::string lowercase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return result;
}

// Compiled once. RE2 matches in linear time without recursion, so an argument list of any length
// (the reader caps it at 1 MiB) is searched whole.
const std::vector<std::unique_ptr<const RE2>>& compiledPatterns()
{
    static const std::vector<std::unique_ptr<const RE2>> patterns = [] {
        std::vector<std::unique_ptr<const RE2>> result;
        RE2::Options options;
        options.set_log_errors(false);
        for (const char* pattern : labelPatterns)
            result.push_back(std::make_unique<const RE2>(pattern, options));
        return result;
    }();
    return patterns;
}

// systemd escapes characters of unit names as "\xNN" ("-" is "\x2d").
std::string unescapeUnit(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = 0;
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
            && std::from_chars(text.data() + i + 2, text.data() + i + 4, byte, 16).ptr == text.data() + i + 4) {
            result += char(byte);
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

bool isRandomPart(std::string_view part)
{
    return !part.empty()
        && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<std::string> snapName(std::string_view unit)
{
    unit.remove_prefix(std::string_view("snap.").size());
    const auto dot = unit.find('.');
    if (dot == 0 || dot == std::string_view::npos)
        return std::nullopt;
    return std::string(unit.substr(0, dot));
}

bool startsWithAny(std::string_view path, const auto& prefixes)
{
    return std::any_of(
        prefixes.begin(), prefixes.end(), [path](std::string_view prefix) { return path.starts_with(prefix); });
}

// The last component of a path; trailing slashes do not count, and "/" is its own.
std::string_view lastComponent(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return path;
    return path.substr(slash + 1);
}

bool isWebContent(const std::optional<std::string>& path)
{
    return path && lastComponent(*path) == "WebKitWebProcess";
}

} // namespace

const std::unordered_set<std::string>& interpreters()
{
    static const std::unordered_set<std::string> names {
        "node",
        "python",
        "python3",
        "bun",
        "deno",
        "ruby",
        "npm",
        "npx",
        "uv",
        "uvx",
    };
    return names;
}

bool isInterpreter(std::string_view executable)
{
    const auto lower = lowercase(executable);
    return interpreters().contains(lower) || lower.starts_with("python");
}

bool runsScripts(std::string_view executable)
{
    static const std::unordered_set<std::string> shells { "sh", "bash", "dash", "zsh", "ksh", "mksh", "fish", "csh",
        "tcsh" };
    return isInterpreter(executable) || shells.contains(lowercase(executable));
}

std::optional<std::string> scriptPath(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string_view word = arguments[i];
        if (word == "-c" && i + 1 < arguments.size()) {
            word = arguments[i + 1];
            word = word.substr(0, word.find_first_of(" \t\n;&|"));
        } else if (word.starts_with('-')) {
            continue;
        }
        if (!word.starts_with('/'))
            return std::nullopt;
        return std::string(word);
    }
    return std::nullopt;
}

std::string executableName(const std::string& name, const std::optional<std::string>& path)
{
    return path ? std::string(lastComponent(*path)) : name;
}

std::string wholeName(
    const std::string& kernelName, const std::optional<std::string>& path, const std::vector<std::string>& arguments)
{
    if (path && !lastComponent(*path).empty())
        return std::string(lastComponent(*path));
    std::string_view first = arguments.empty() ? std::string_view() : std::string_view(arguments.front());
    if (arguments.size() == 1 && first.find(' ') != std::string_view::npos) {
        first = first.substr(0, first.find(' '));
        if (first.ends_with(':'))
            first.remove_suffix(1);
    }
    if (first.starts_with('-'))
        first.remove_prefix(1);
    const auto name = first.empty() ? first : lastComponent(first);
    return name.empty() || name == "/" ? kernelName : std::string(name);
}

std::string commandLabel(
    const std::string& name, const std::optional<std::string>& path, const std::vector<std::string>& arguments)
{
    const auto executable = executableName(name, path);
    if (!isInterpreter(executable) || arguments.size() < 2)
        return executable;
    std::string joined;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1)
            joined += ' ';
        joined += arguments[i];
    }
    for (const auto& pattern : compiledPatterns()) {
        std::array<re2::StringPiece, 2> groups;
        if (pattern->ok()
            && pattern->Match(joined, 0, joined.size(), RE2::UNANCHORED, groups.data(), int(groups.size()))
            && groups[1].data() != nullptr)
            return std::string(groups[1].data(), groups[1].size());
    }
    return executable;
}

ProcessNaming naming(const std::string& kernelName, const std::optional<std::string>& path,
    const std::function<std::vector<std::string>()>& readArguments)
{
    std::vector<std::string> arguments;
    if (!path || runsScripts(executableName(kernelName, path)))
        arguments = readArguments();
    ProcessNaming result;
    result.name = wholeName(kernelName, path, arguments);
    // Read for the name alone: a program that runs no script gives no label or script from them.
    if (!runsScripts(result.name))
        arguments.clear();
    result.label = commandLabel(result.name, path, arguments);
    result.script = scriptPath(arguments);
    return result;
}

bool isToolServer(std::string_view group, const ProcessReading& reading)
{
    if (group == macOSGroup || group == webPagesGroup || group == commandLineGroup)
        return false;
    const auto executable = lowercase(executableName(reading.name, reading.path));
    return isInterpreter(executable) || executable.starts_with("npm")
        || lowercase(reading.label).find("mcp") != std::string::npos;
}

std::optional<std::string> applicationIdOfUnit(std::string_view unit)
{
    if (unit.starts_with("snap."))
        return snapName(unit);
    if (!unit.starts_with("app-"))
        return std::nullopt;
    unit.remove_prefix(std::string_view("app-").size());

    const bool scope = unit.ends_with(".scope");
    const bool service = unit.ends_with(".service");
    if (!scope && !service && !unit.ends_with(".slice"))
        return std::nullopt;
    unit.remove_suffix(unit.size() - unit.rfind('.'));
    if (service)
        unit = unit.substr(0, unit.find('@'));

    auto parts = split(unit, '-');
    // A scope always ends in a random part; a service may, unless "@" carried it.
    if (parts.size() >= 2 && (scope || (service && isRandomPart(parts.back()))))
        parts.pop_back();
    // What stays before the id is the launcher ("gnome", "flatpak", "KDE").
    if (parts.size() >= 2)
        parts.erase(parts.begin());
    std::string id;
    for (const auto part : parts) {
        if (!id.empty())
            id += '-';
        id += part;
    }
    id = unescapeUnit(id);
    // A D-Bus activated application: "dbus-:1.17-org.gnome.Nautilus".
    if (id.starts_with("dbus-:")) {
        const auto dash = id.find('-', std::string_view("dbus-:").size());
        id = dash == std::string::npos ? std::string() : id.substr(dash + 1);
    }
    if (id.empty())
        return std::nullopt;
    return id;
}

std::optional<std::string_view> applicationUnit(std::string_view cgroup)
{
    // The path up to each unit, innermost first.
    for (std::string_view path = cgroup; !path.empty();) {
        const auto slash = path.rfind('/');
        if (applicationIdOfUnit(slash == std::string_view::npos ? path : path.substr(slash + 1))) {
            const auto manager = path.find("/user@");
            // Outside every user manager, a unit is the application's own unless the system's.
            if (manager == std::string_view::npos)
                return slash == std::string_view::npos || isSystemCgroup(path.substr(0, slash)) ? std::nullopt
                                                                                                : std::optional(path);
            if (manager >= slash)
                return std::nullopt;
            const auto unit = path.substr(manager + 1, path.find('/', manager + 1) - manager - 1);
            return unit.ends_with(".service") ? std::optional(path) : std::nullopt;
        }
        if (slash == std::string_view::npos)
            break;
        path = path.substr(0, slash);
    }
    return std::nullopt;
}

std::optional<std::string> applicationId(const ProcessReading& reading)
{
    if (reading.cgroup) {
        // Innermost unit first; asked for every process of every pass, so no list of parts is made.
        std::string_view rest = *reading.cgroup;
        while (true) {
            const auto slash = rest.rfind('/');
            if (auto id = applicationIdOfUnit(slash == std::string_view::npos ? rest : rest.substr(slash + 1)))
                return id;
            if (slash == std::string_view::npos)
                break;
            rest = rest.substr(0, slash);
        }
    }
    if (reading.sandboxApp && !reading.sandboxApp->empty())
        return reading.sandboxApp;
    return std::nullopt;
}

bool isSystemPath(const std::optional<std::string>& path)
{
    return !path || startsWithAny(*path, systemPathPrefixes);
}

bool isDisplayServer(const ProcessReading& reading)
{
    const auto executable = executableName(reading.name, reading.path);
    return std::find(displayServers.begin(), displayServers.end(), executable) != displayServers.end();
}

bool isSystemCgroup(std::string_view cgroup)
{
    bool system = false;
    bool userManager = false;
    for (std::string_view rest = cgroup;;) {
        const auto slash = rest.find('/');
        const auto part = rest.substr(0, slash);
        if (part == "system.slice" || part == "init.scope" || part == "session.slice")
            system = true;
        // The user manager's own services; its applications carry an "app-" unit, found before.
        if (part.starts_with("user@") && part.ends_with(".service"))
            system = userManager = true;
        // A job the user started with systemd-run is the user's own.
        if (userManager && part.starts_with("run-") && (part.ends_with(".service") || part.ends_with(".scope")))
            return false;
        if (slash == std::string_view::npos)
            return system;
        rest.remove_prefix(slash + 1);
    }
}

bool runsUserProgram(const ProcessReading& reading)
{
    return (reading.path && startsWithAny(*reading.path, homePathPrefixes))
        || (reading.script && startsWithAny(*reading.script, homePathPrefixes));
}

namespace {

// isDaemon of a process known to have no application of its own.
bool isDaemonWithoutApplication(const ProcessReading& reading)
{
    return reading.cgroup && isSystemCgroup(*reading.cgroup) && !runsUserProgram(reading);
}

} // namespace

bool isDaemon(const ProcessReading& reading)
{
    return isDaemonWithoutApplication(reading) && !applicationId(reading);
}

namespace {

// The outermost application among the ancestors of `reading` (process `pid`), walked up from its
// parent; a loop of pids ends the walk.
template <class Find>
std::optional<std::string> outermostAbove(std::int32_t pid, const ProcessReading& reading, Find&& find)
{
    std::optional<std::string> outermost;
    std::unordered_set<std::int32_t> visited { pid };
    for (std::int32_t current = reading.ppid; current >= 2;) {
        const ProcessReading* step = find(current);
        if (!step || !visited.insert(current).second)
            break;
        if (auto id = applicationId(*step))
            outermost = std::move(id);
        current = step->ppid;
    }
    return outermost;
}

// `find(pid)` gives the reading of a pid, or null; `above(pid, reading)` what outermostAbove gives.
template <class Find, class Above> std::string groupOf(std::int32_t pid, Find&& find, Above&& above)
{
    const ProcessReading* found = find(pid);
    if (!found)
        return std::string(macOSGroup);
    const auto& reading = *found;
    if (isWebContent(reading.path))
        return std::string(webPagesGroup);
    if (pid > 1) {
        // The process's own application wins; a daemon is the system's, whoever started it; else
        // the outermost application among its ancestors.
        if (auto own = applicationId(reading))
            return *own;
        if (isDaemonWithoutApplication(reading))
            return std::string(macOSGroup);
        if (auto outermost = above(pid, reading))
            return *outermost;
    }
    // The user's own program stays the user's, even when a system service (cron) started it.
    if (runsUserProgram(reading))
        return std::string(commandLineGroup);
    if ((reading.cgroup && isSystemCgroup(*reading.cgroup)) || isDisplayServer(reading))
        return std::string(macOSGroup);
    return std::string(isSystemPath(reading.path) ? macOSGroup : commandLineGroup);
}

template <class ByPid> std::string plainGroupOf(std::int32_t pid, const ByPid& byPid, auto&& reading)
{
    const auto find = [&](std::int32_t at) -> const ProcessReading* {
        const auto found = byPid.find(at);
        return found == byPid.end() ? nullptr : reading(found->second);
    };
    return groupOf(pid, find, [&](std::int32_t at, const ProcessReading& of) { return outermostAbove(at, of, find); });
}

} // namespace

std::string groupName(std::int32_t pid, const ReadingsByPid& byPid)
{
    return plainGroupOf(pid, byPid, [](const ProcessReading& reading) { return &reading; });
}

std::string groupName(std::int32_t pid, const ReadingPointersByPid& byPid)
{
    return plainGroupOf(pid, byPid, [](const ProcessReading* reading) { return reading; });
}

const std::optional<std::string>* PassGroups::outermostFrom(std::int32_t pid)
{
    // Walks up to a process already worked out or the chain's end, then settles the walked ones
    // from the top down. A loop of pids settles nothing: null, and the caller walks as groupName.
    m_chain.clear();
    const std::optional<std::string>* above = nullptr;
    static const std::optional<std::string> none;
    for (std::int32_t current = pid;;) {
        if (current < 2) {
            above = &none;
            break;
        }
        if (const auto known = m_outermost.find(current); known != m_outermost.end()) {
            above = &known->second;
            break;
        }
        const auto found = m_byPid.find(current);
        if (found == m_byPid.end()) {
            above = &none;
            break;
        }
        if (std::find(m_chain.begin(), m_chain.end(), current) != m_chain.end())
            return nullptr;
        m_chain.push_back(current);
        current = found->second->ppid;
    }
    for (auto at = m_chain.rbegin(); at != m_chain.rend(); ++at) {
        auto own = *above ? std::nullopt : applicationId(*m_byPid.at(*at));
        above = &m_outermost.try_emplace(*at, *above ? *above : std::move(own)).first->second;
    }
    return above;
}

std::string PassGroups::groupName(std::int32_t pid)
{
    const auto find = [this](std::int32_t at) -> const ProcessReading* {
        const auto found = m_byPid.find(at);
        return found == m_byPid.end() ? nullptr : found->second;
    };
    return groupOf(pid, find, [&](std::int32_t at, const ProcessReading& reading) -> std::optional<std::string> {
        // Its parent's chain holds the process itself only in a loop, which is left to the plain walk.
        const auto* above = outermostFrom(reading.ppid);
        return above ? *above : outermostAbove(at, reading, find);
    });
}

} // namespace tallyvane::ProcessAttribution
