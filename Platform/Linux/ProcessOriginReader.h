#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "BandwidthCore/ProcessOrigin.h"

// Reads from /proc/<pid> what grouping a process into its application needs: the executable,
// the command-line label, the unified cgroup path and the Flatpak application id. Every read is
// bounded; what cannot be read is left absent.
namespace tallyvane::ProcessOriginReader {

ProcessOrigin read(std::int64_t pid, const std::filesystem::path& proc = "/proc");

// The path of the "0::" line of a /proc/<pid>/cgroup text; no value without one.
std::optional<std::string> unifiedCgroup(std::string_view text);

// The "name" of the "[Application]" section of a Flatpak instance's .flatpak-info; no value
// without one.
std::optional<std::string> flatpakApplication(std::string_view text);

} // namespace tallyvane::ProcessOriginReader
