#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "MeterCore/FileDescriptor.h"
#include "SystemCore/ProcessTableSource.h"

namespace tallyvane {

// The process table from /proc: <pid>/stat (name, parent, CPU times, start), status (effective
// user, resident size, footprint = RssAnon + RssShmem + VmSwap), cmdline, cgroup and the exe
// link. Two files per process and read: each costs an open, a read and a close. The boot time is read once, so a
// process's start never jitters between reads.
class ProcTableSource final : public ProcessTableSource {
public:
    static constexpr std::size_t kMaxArgumentBytes = 1024 * 1024;

    // `helperSnapshot`: where to look for the legacy helper's snapshot; the program sets none
    // (that helper does not exist on Linux), tests do.
    explicit ProcTableSource(
        std::filesystem::path proc = "/proc", std::optional<std::filesystem::path> helperSnapshot = std::nullopt);

    std::vector<std::int32_t> pids() override;
    std::optional<ProcessEntry> entry(std::int32_t pid, bool withMemory) override;
    std::optional<std::string> executablePath(std::int32_t pid) override;
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) override;
    std::optional<std::string> cgroup(std::int32_t pid) override;
    std::optional<std::string> sandboxApp(std::int32_t pid, const std::optional<std::string>& path) override;
    std::optional<std::string> helperSnapshotFile() override;
    std::uint32_t userId() override;

    // The boot time in seconds since 1970 as read at construction (0 when /proc/stat lacked it).
    double bootTime() const { return m_bootTime; }

private:
    std::uint64_t nanoseconds(double ticks) const;
    std::optional<std::string> readFile(std::int32_t pid, const char* name, std::size_t limit) const;

    FileDescriptor m_proc;
    std::optional<std::filesystem::path> m_helperSnapshot;
    double m_bootTime = 0;
    double m_ticksPerSecond = 100;
};

} // namespace tallyvane
