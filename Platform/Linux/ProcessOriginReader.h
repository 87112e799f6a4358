#pragma once

#include <cstdint>
#include <filesystem>

#include "BandwidthCore/ProcessOrigin.h"

// Reads from /proc/<pid> what grouping a process into its application needs, through the same
// per-process readers and caps as the process table (ProcPidFiles), so a process gets the same
// label and group in both meters. What cannot be read is left absent.
namespace tallyvane::ProcessOriginReader {

ProcessOrigin read(std::int64_t pid, const std::filesystem::path& proc = "/proc");

} // namespace tallyvane::ProcessOriginReader
