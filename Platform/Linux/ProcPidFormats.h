#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Parsers of the per-process files under /proc/<pid>. Each takes the file's text as read; a
// process may exit between two files, so every parser copes with a short or empty text.
namespace tallyvane::ProcPidFormats {

// The fields of /proc/<pid>/stat that the reader uses; times in clock ticks.
struct Stat {
    std::string name; // between the first "(" and the last ")": a name may hold both and spaces
    std::int32_t ppid = 0;
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::uint64_t childUserTicks = 0;
    std::uint64_t childSystemTicks = 0;
    std::uint64_t startTicks = 0; // since boot
    std::uint64_t residentPages = 0; // rss: the counter behind status's VmRSS, 0 for kernel threads
    bool operator==(const Stat&) const = default;
};
std::optional<Stat> stat(std::string_view text);

// The fields of /proc/<pid>/status that the reader uses, in bytes.
struct Status {
    std::optional<std::uint32_t> effectiveUid;
    std::optional<std::uint64_t> vmRSS; // the resident size, as statm's second field
    std::optional<std::uint64_t> rssAnon;
    std::optional<std::uint64_t> rssShmem;
    std::optional<std::uint64_t> vmSwap;
    bool operator==(const Status&) const = default;
};
Status status(std::string_view text);

// The scheduler's decaying average of the CPU a task used ("se.avg.util_avg" of /proc/<pid>/sched,
// 0 to 1024 per core); none when the line is missing or does not read.
std::optional<std::uint64_t> schedUtilisation(std::string_view text);

// The resident size of /proc/<pid>/statm, in pages.
std::optional<std::uint64_t> statmResidentPages(std::string_view text);

// The resident pages of /proc/<pid>/statm and, of those, the ones backed by files or shared
// memory: resident less shared is exactly the kernel's anonymous count (status's RssAnon).
struct Statm {
    std::uint64_t residentPages = 0;
    std::uint64_t sharedPages = 0;
    bool operator==(const Statm&) const = default;
};
std::optional<Statm> statm(std::string_view text);

// /proc/<pid>/cmdline split at NUL bytes, empty pieces dropped, invalid UTF-8 replaced.
std::vector<std::string> arguments(std::string_view bytes);

// The path of the "0::" line of /proc/<pid>/cgroup (the unified hierarchy).
std::optional<std::string> unifiedCgroup(std::string_view text);

// The "name" of the "[Application]" group of a Flatpak sandbox's /.flatpak-info.
std::optional<std::string> flatpakApplication(std::string_view text);

// The Snap name of an executable under /snap/<name>/.
std::optional<std::string> snapName(std::string_view path);

} // namespace tallyvane::ProcPidFormats
