#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The headless diagnostic behind --probe-process-access: what this program can read of every
// process in the context it runs in. It changes nothing and writes no file.
//
// The report keeps the keys of the other desktops' probe, each read from its Linux counterpart
// (README, "What the process-access probe reports"): the process listing is the /proc walk
// ("listallpids"), "pidpath" the exe link, "pid_rusage" the stat and status files (footprint =
// RssAnon + RssShmem + VmSwap), "pidinfo_taskinfo" statm, "pidinfo_bsdinfo" status, the process
// table ("sysctl_*") the records of that walk whose stat and status read, with CPU time for the
// CPU percentage and the scheduler's utilisation average (<pid>/sched) for the estimated CPU;
// "retry_*" reads each table process again by its pid, "procargs2_ok_of_400" cmdline,
// "region_walk" smaps_rollup (its "regions" are the lines of maps). An unopenable proc folder is
// an unreadable table: "sysctl_kern_proc_all" reads -1 and the keys over the table stay out. The
// helper container does not exist on Linux and reads "unavailable"; "top" runs as "top -b -n 1".
namespace tallyvane::ProcessAccessProbe {

struct Options {
    std::filesystem::path proc = "/proc";
    // The legacy helper's snapshot; the program has none.
    std::optional<std::filesystem::path> helperSnapshot;
    std::filesystem::path ps = "/bin/ps";
    std::filesystem::path top = "/usr/bin/top";
};

// The report as a JSON object (nlohmann's objects keep their keys sorted).
nlohmann::json run();
nlohmann::json run(const Options& options);

// What the entry point prints: the report with two-space indentation, sorted keys, one line feed.
std::string printed(const nlohmann::json& report);

} // namespace tallyvane::ProcessAccessProbe
