#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The headless diagnostic behind --probe-process-access: what this program can read of every
// process in the context it runs in. It changes nothing and writes no file.
//
// The report keeps the keys of the other desktops' probe where Linux has the counterpart: the
// process listing is the /proc walk ("listallpids"), "pidpath" the exe link, "pid_rusage" the
// stat and status files (footprint = RssAnon + RssShmem + VmSwap), "pidinfo_taskinfo" statm,
// "pidinfo_bsdinfo" status, "sysctl_*" the same walk's records, "procargs2_ok_of_400" cmdline,
// "region_walk" smaps_rollup (its "regions" are the lines of maps). The CPU-percentage counters
// and the second pass by table have no Linux counterpart and are left out; the helper container
// does not exist on Linux and reads "unavailable"; "top" runs as "top -b -n 1".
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
