#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MeterCore/Date.h"
#include "MeterCore/ProcessReading.h"
#include "MeterCore/ProcessUsageSnapshot.h"

// Turns one pass over all processes into per-application usage. Pure functions of their
// arguments: nothing here reads /proc, the clock or any file, so any thread may call them.
namespace tallyvane::ProcessAttribution {

// The operating system's own processes: the display server, kernel threads and system services.
// Named as in the design; the name the views show is "System".
inline constexpr std::string_view macOSGroup = "System";
// WebKitGTK content processes, whichever application started them.
inline constexpr std::string_view webPagesGroup = "Web pages (WebKit)";
inline constexpr std::string_view commandLineGroup = "Command-line tools";
// Never assigned by the grouping: the views show unattributedCPU under it.
inline constexpr std::string_view shortLivedGroup = "Short-lived processes";
// The same when the table is a PID namespace's: the rest is mostly the host's and other
// containers' processes, which cannot be seen from inside.
inline constexpr std::string_view outsideGroup = "Outside this container";

// The name unattributedCPU is shown under.
constexpr std::string_view unattributedGroup(bool partialTable)
{
    return partialTable ? outsideGroup : shortLivedGroup;
}

// Executable names (lower case) whose label comes from the script or package they run.
const std::unordered_set<std::string>& interpreters();

// Tried in order on an interpreter's arguments; the first capture group gives the label.
inline constexpr std::array<const char*, 7> labelPatterns {
    R"(/plugins/cache/[^/]+/([^/\s]+)/)",
    R"(node_modules/\.bin/([^\s/]+))",
    R"(node_modules/(@[^/\s]+/[^/\s]+))",
    R"(node_modules/([^/\s@][^/\s]*))",
    R"(npm exec ([^\s@]+))",
    R"(-m ([\w.-]+))",
    R"(([\w.-]+\.(?:m?js|py|ts))\b)",
};

// Where the distribution keeps its administrators' programs and daemons. /usr/lib and /usr/libexec
// are not among them: the user's compilers (cc1plus, clang) and helpers live there too, and a
// daemon there is told by its unit (isSystemCgroup).
inline constexpr std::array<std::string_view, 2> systemPathPrefixes {
    "/usr/sbin/",
    "/sbin/",
};

// Display servers, compositors and X window managers (executable names): the screen itself,
// wherever they run. An X session's server and window manager run in the login session's scope,
// beside the user's own programs, so only their names tell them.
inline constexpr std::array<std::string_view, 18> displayServers {
    "Xorg",
    "Xwayland",
    "X",
    "Xvfb",
    "Xephyr",
    "openbox",
    "xfwm4",
    "marco",
    "metacity",
    "i3",
    "gnome-shell",
    "kwin_wayland",
    "kwin_x11",
    "mutter",
    "sway",
    "weston",
    "Hyprland",
    "labwc",
};

// Where users keep their own programs: a program there is theirs wherever it runs.
inline constexpr std::array<std::string_view, 3> homePathPrefixes {
    "/home/",
    "/root/",
    "/var/home/",
};

using ReadingsByPid = std::unordered_map<std::int32_t, ProcessReading>;
// The same, pointing into a pass that outlives it: a pass is grouped without copying a reading.
using ReadingPointersByPid = std::unordered_map<std::int32_t, const ProcessReading*>;
using NanosByIdentity = std::unordered_map<ProcessKey, std::uint64_t>;
using PercentByIdentity = std::unordered_map<ProcessKey, double>;
// Percent of one core by cgroup path.
using PercentByUnit = std::unordered_map<std::string, double>;

// Whether an executable's label comes from its arguments: an interpreter name in any case, or a
// name starting with "python".
bool isInterpreter(std::string_view executable);

// Whether an executable runs a script named in its arguments: an interpreter or a shell.
bool runsScripts(std::string_view executable);

// The script an interpreter or shell runs: the first argument after the program that is not an
// option (for "sh -c", the first word of the command), when it is an absolute path.
std::optional<std::string> scriptPath(const std::vector<std::string>& arguments);

// The label of a process inside its application: the executable's name, or for an interpreter
// (node, python, ...) the package, module or script named by its arguments (program first).
std::string commandLabel(
    const std::string& name, const std::optional<std::string>& path, const std::vector<std::string>& arguments);

// The last path component of `path` when there is one, else `name`.
std::string executableName(const std::string& name, const std::optional<std::string>& path);

// The whole name of a process, where the kernel's own name is cut at 15 bytes: the executable's
// file name, else that of the first word of its command line, else `kernelName`. The first word
// is the whole first argument unless the process wrote a title over its arguments (one argument
// holding a space, as "sshd: alice [priv]"): then the title's first word without a trailing ":".
// A login shell's leading "-" is dropped.
std::string wholeName(
    const std::string& kernelName, const std::optional<std::string>& path, const std::vector<std::string>& arguments);

// How a process is named and labelled (wholeName, commandLabel, scriptPath).
struct ProcessNaming {
    std::string name;
    std::string label;
    std::optional<std::string> script;
};

// The naming of a process from its kernel name, its executable's path and, only where they are
// needed (no path, or an interpreter or shell), the arguments `readArguments` gives (none when
// they cannot be read); they are dropped afterwards, since arguments can hold tokens.
ProcessNaming naming(const std::string& kernelName, const std::optional<std::string>& path,
    const std::function<std::vector<std::string>()>& readArguments);

// Whether an item of `group` holding `reading` is a tool server: never in the system, web pages and
// command-line groups; else when the executable is an interpreter or starts with "python" or
// "npm", or the label contains "mcp" in any case.
bool isToolServer(std::string_view group, const ProcessReading& reading);

// The desktop application a systemd unit name stands for: "app-[launcher-]<id>[-random].scope",
// "app-[launcher-]<id>[@random].service", "app-<id>.slice" give <id>, "snap.<name>.*" gives
// <name>. No value for any other unit.
std::optional<std::string> applicationIdOfUnit(std::string_view unit);

// The path of the innermost application unit (applicationIdOfUnit) along a cgroup path, when it is
// a cgroup of the application's own: one of the user manager's ("user@<uid>.service" above it), or
// one outside every manager's units (isSystemCgroup), as a launcher without a user manager makes.
std::optional<std::string_view> applicationUnit(std::string_view cgroup);

// The innermost application unit along a cgroup path, else the sandbox's application id.
std::optional<std::string> applicationId(const ProcessReading& reading);

// An absent path (a kernel thread, or another user's process whose executable may not be read), or
// one under systemPathPrefixes.
bool isSystemPath(const std::optional<std::string>& path);

// Whether the process is a display server or compositor (displayServers).
bool isDisplayServer(const ProcessReading& reading);

// Whether a cgroup path lies in the system's or the user manager's own units: "system.slice",
// "init.scope", "session.slice" or "user@<uid>.service" (the desktop's daemons: shell, message
// bus, sound server). Applications under the user manager sit in "app-" units, looked at first;
// jobs the user started with systemd-run ("run-*.service" or ".scope" under the user manager) are
// the user's, not the system's.
bool isSystemCgroup(std::string_view cgroup);

// Whether the process is one of the system's daemons, wherever daemons are told apart: a process of
// the system manager or of the user manager's own services (isSystemCgroup) that is neither an
// application's (applicationId) nor the user's own program (runsUserProgram). Its name does not
// decide it. groupName puts every such process in macOSGroup.
bool isDaemon(const ProcessReading& reading);

// Whether the process runs the user's own program: its executable, or the script it runs, lies
// under a home folder (homePathPrefixes).
bool runsUserProgram(const ProcessReading& reading);

// The group of process `pid`: WebKit content processes go to webPagesGroup; else the process's own
// application; else macOSGroup for a daemon (isDaemon), even one an application started; else the
// outermost application among its ancestors (never walking into process 1 or 0); else
// commandLineGroup for the user's own program (runsUserProgram), even one that a system service
// such as cron started; else macOSGroup for processes in system units (isSystemCgroup), display
// servers and system paths, and commandLineGroup for the rest.
std::string groupName(std::int32_t pid, const ReadingsByPid& byPid);
std::string groupName(std::int32_t pid, const ReadingPointersByPid& byPid);

// groupName for the processes of one pass: what a process's ancestors give is worked out once for
// all its descendants, not walked again from each of them. Points into `byPid`.
class PassGroups {
public:
    explicit PassGroups(const ReadingPointersByPid& byPid)
        : m_byPid(byPid)
    {
    }
    std::string groupName(std::int32_t pid);

private:
    // The outermost application among `pid` and its ancestors (from process 2 up); null for none.
    const std::optional<std::string>* outermostFrom(std::int32_t pid);

    const ReadingPointersByPid& m_byPid;
    std::unordered_map<std::int32_t, std::optional<std::string>> m_outermost; // by pid
    std::vector<std::int32_t> m_chain;
};

// The process whose count of reaped children holds an ended process's CPU time: its parent, or,
// when that ended too (`endedParents`: pid -> ppid of the processes that ended), the nearest
// ancestor for which `counts(pid)` holds. None when the chain leaves what is known.
template <class Counts>
std::optional<std::int32_t> reaperOf(
    std::int32_t parent, const std::unordered_map<std::int32_t, std::int32_t>& endedParents, Counts&& counts)
{
    for (std::size_t step = 0; step <= endedParents.size(); ++step) {
        if (counts(parent))
            return parent;
        const auto up = endedParents.find(parent);
        if (up == endedParents.end())
            return std::nullopt;
        parent = up->second;
    }
    return std::nullopt; // a loop of pids, as a reused pid can make
}

// Whether a process seen at `time` and not at the pass `interval` seconds before started since
// that pass, so that all its times so far fall in the interval (a second's leeway: starts are
// compared in whole seconds).
bool startedWithin(const ProcessReading& reading, Date time, double interval);

// Moves what ended processes had counted (`charged`: per reaper identity, as reaperOf led to it)
// to where it was reaped. A process whose parent ended first is reaped by the nearest subreaper
// above that parent, or by process 1, not necessarily by the ancestor its recorded parents lead
// to: what a reaper was charged beyond the growth of its count of reaped children since
// `previousChildNanos` is charged to its living ancestors instead, nearest first, each as far as
// its own count grew. What none of them can take is dropped. A reaper that started since the
// previous pass (startedWithin the `interval` before `time`) grew by all of its count.
void chargeReapers(NanosByIdentity& charged, const std::vector<ProcessReading>& readings,
    const NanosByIdentity& previousChildNanos, Date time, double interval);

// CPU percent (of one core) of children that ended since the previous pass, per parent identity,
// less what their own readings already accounted for (`endedChildNanos`); a parent that started
// since that pass counts all its reaped children's time. Shares above `processors` × 100 are
// dropped. Empty when `interval` (seconds, before `time`) is not above 0.
PercentByIdentity cpuPercents(const std::vector<ProcessReading>& readings, const NanosByIdentity& previousChildNanos,
    int processors, const NanosByIdentity& endedChildNanos, Date time, double interval);

// Where an application unit stood at a pass that counted it at its cgroup's CPU: its group, and
// the process that started it (the parent, outside the unit, of its first process), whose count
// of reaped children takes in what the unit's processes used once they end.
struct UnitTrail {
    std::string group;
    std::int32_t launcher = 0;

    bool operator==(const UnitTrail&) const = default;
};
using UnitTrails = std::unordered_map<std::string, UnitTrail>; // by cgroup path

// A unit whose processes all ended since the previous pass, as that pass left it, and its CPU over
// the interval (percent of one core).
struct EndedUnit {
    UnitTrail trail;
    double cpu = 0;
};

// Groups one pass into applications and labelled items. `totalCPU` is the machine's CPU percent
// over the interval, which the applications' CPU never exceeds in sum; `childCPU` the result of
// cpuPercents. `unitCPU` gives the CPU of application units (ProcessReading::unit) over the interval:
// where every process of a unit is in the unit's own application, the unit's CPU stands for
// theirs in the application's figure, so that what ended or left their watch (a detached child)
// is counted too; their items keep their own. `endedUnits` count in their applications, and come
// off the reaped time of their launchers and the launchers' ancestors, which holds them too.
// `trails`, when given, receives the units of the pass whose processes are all in the unit's own
// application, for the next pass's endedUnits.
ProcessUsageSnapshot snapshot(const std::vector<ProcessReading>& readings, const NanosByIdentity& previousCPUNanos,
    const NanosByIdentity& estimates, std::optional<Date> estimatedAt, std::optional<double> totalCPU, Date time,
    const PercentByIdentity& childCPU, double interval, const PercentByUnit& unitCPU = {},
    const std::vector<EndedUnit>& endedUnits = {}, UnitTrails* trails = nullptr);

} // namespace tallyvane::ProcessAttribution
