#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The per-process files under an open /proc folder that both the process table and the traffic
// origin read: one copy of each reader, with one set of caps. No value when the process is gone
// or its file refused.
namespace tallyvane::ProcPidFiles {

inline constexpr std::size_t kMaxArgumentBytes = 1024 * 1024;

// "<pid>/<name>" without an allocation.
struct PidPath {
    PidPath(std::int32_t pid, std::string_view name);
    const char* c_str() const { return text.data(); }
    std::array<char, 64> text {};
};

// The exe link, without the kernel's " (deleted)" mark of a replaced executable.
std::optional<std::string> executablePath(int proc, std::int32_t pid);
// cmdline (program first), at most kMaxArgumentBytes of it.
std::optional<std::vector<std::string>> arguments(int proc, std::int32_t pid);
// The unified cgroup path.
std::optional<std::string> cgroup(int proc, std::int32_t pid);
// The Snap name of the executable's path, else the Flatpak id of the process's sandbox.
std::optional<std::string> sandboxApp(int proc, std::int32_t pid, const std::optional<std::string>& path);

} // namespace tallyvane::ProcPidFiles
