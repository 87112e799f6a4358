#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "BandwidthCore/ProcessOrigin.h"

// Reads from /proc/<pid> what grouping a process into its application needs, through the same
// per-process readers and caps as the process table (ProcPidFiles), so a process gets the same
// label and group in both meters. What cannot be read is left absent.
namespace tallyvane::ProcessOriginReader {

// A process's whole name (ProcessAttribution::wholeName, invalid UTF-8 replaced; empty when the
// process cannot be read) and its origin, from one read of its exe link and arguments.
struct NamedOrigin {
    std::string name;
    ProcessOrigin origin;
};
NamedOrigin readNamed(std::int64_t pid, const std::filesystem::path& proc = "/proc");

ProcessOrigin read(std::int64_t pid, const std::filesystem::path& proc = "/proc");

// The whole name alone, by the same rule as readNamed.
std::string name(std::int64_t pid, const std::filesystem::path& proc = "/proc");

// The process's start in clock ticks since boot: with the pid, its identity. None when gone.
std::optional<std::uint64_t> startTicks(std::int64_t pid, const std::filesystem::path& proc = "/proc");

} // namespace tallyvane::ProcessOriginReader
