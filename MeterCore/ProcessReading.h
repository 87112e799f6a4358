#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "MeterCore/Date.h"

namespace tallyvane {

// identity() as numbers, for the tables rebuilt on every pass: no text made, hashed or compared.
struct ProcessKey {
    std::int32_t pid = 0;
    std::int64_t start = 0; // whole seconds since 1970, cut toward zero

    bool operator==(const ProcessKey&) const = default;
};

// One process as seen in one pass of the process reader.
struct ProcessReading {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::string name; // the whole name (ProcessAttribution::wholeName), read once per process
    std::optional<std::string> path; // full path of the executable, when known
    std::string label; // display label inside its application (ProcessAttribution::commandLabel)
    Date start;
    std::optional<std::uint64_t> cpuNanos; // CPU time used so far
    std::optional<std::uint64_t> resident; // resident memory, bytes
    std::optional<std::uint64_t> footprint; // physical footprint, only from a more exact source
    std::optional<double> cpuPercent; // CPU share already computed by the source, percent of one core
    std::optional<std::uint64_t> childNanos; // CPU time of children that have already ended; set after construction
    // Where the desktop places the process, for its grouping into applications: the unified
    // cgroup path (the "0::" line of /proc/<pid>/cgroup) and the Flatpak application id or Snap
    // name of its sandbox, when the reader found one.
    std::optional<std::string> cgroup;
    std::optional<std::string> sandboxApp;
    // The application unit on `cgroup` whose own cgroup holds the process
    // (ProcessAttribution::applicationUnit): found with the cgroup, once per process, since every
    // pass asks for it several times.
    std::optional<std::string> unit;
    // The script file an interpreter or shell runs, when its arguments name one by an absolute
    // path (ProcessAttribution::scriptPath): it tells the user's own script from the system's.
    std::optional<std::string> script;
    // A watched process that ended since the previous pass, as last looked at: no process holds it.
    bool ended = false;

    // "<pid>:<start in whole seconds since 1970>": tells a process apart from a later one that
    // reuses its identifier. Every per-process table kept between passes is keyed by it.
    std::string identity() const;
    // The same text for any process-table record, so every cache agrees on it.
    static std::string identityOf(std::int32_t pid, Date start);
    // The same identity as numbers: two readings have equal keys exactly when their identities are equal.
    ProcessKey key() const { return keyOf(pid, start); }
    static ProcessKey keyOf(std::int32_t pid, Date start);

    // Carries at least one of resident, footprint or cpuPercent; others are counted, never grouped.
    bool isReadable() const { return resident || footprint || cpuPercent; }

    bool operator==(const ProcessReading&) const = default;
};

} // namespace tallyvane

template <> struct std::hash<tallyvane::ProcessKey> {
    std::size_t operator()(const tallyvane::ProcessKey& key) const noexcept
    {
        // Pids are small and starts cluster, so both are spread before they meet.
        const auto mixed = (std::uint64_t(std::uint32_t(key.pid)) * 0x9E3779B97F4A7C15u) ^ std::uint64_t(key.start);
        return std::size_t(mixed ^ (mixed >> 29));
    }
};
