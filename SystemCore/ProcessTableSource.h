#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane {

// One process as the kernel's process table gives it.
struct ProcessEntry {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::uint32_t uid = 0; // effective user
    std::string name; // the kernel's command name, valid UTF-8
    Date start; // from the boot time, so the same process always has the same start
    std::optional<std::uint64_t> cpuNanos; // user and system time
    std::optional<std::uint64_t> childNanos; // user and system time of reaped children
    std::optional<std::uint64_t> resident; // bytes
    std::optional<std::uint64_t> footprint; // anonymous, shared-memory and swapped bytes
    std::optional<std::uint64_t> swapped; // bytes swapped out

    // "<pid>:<whole seconds of start>", as ProcessReading::identity.
    std::string identity() const;

    bool operator==(const ProcessEntry&) const = default;
};

// The CPU time used so far, in nanoseconds, by the processes of a cgroup and of the cgroups below it,
// the living and the ended alike (the kernel's cpu.stat), and that of each cgroup right below it. A
// child removed since an earlier look is no longer listed, yet what it used stays in its parent's.
struct CgroupCPU {
    std::uint64_t nanos = 0;
    // Processes sit in the cgroup itself, beside its children (only the root and cgroups without
    // controllers may hold both).
    bool holdsProcesses = false;
    std::map<std::string, std::uint64_t> children; // by name

    bool operator==(const CgroupCPU&) const = default;
};

// The process table and what the reader asks of single processes. No value means the kernel
// refused or the process is gone. Implemented by Platform/Linux's ProcTableSource (/proc) and by
// test fakes. Each call stands alone, so a source may be used from several threads.
class ProcessTableSource {
public:
    virtual ~ProcessTableSource() = default;

    // Every process that can be listed, in the kernel's order.
    virtual std::vector<std::int32_t> pids() = 0;
    // The listed pids above `after` up to `upTo`: the kernel hands pids out in rising order until
    // they wrap, so when `after` was the newest pid at a listing and `upTo` is now, these are the
    // processes started since. A platform that can list part of the table lists only these.
    virtual std::vector<std::int32_t> pidsBetween(std::int32_t after, std::int32_t upTo);
    // One process; `withMemory` adds the resident size and footprint, which the young-process
    // tracking does not need.
    virtual std::optional<ProcessEntry> entry(std::int32_t pid, bool withMemory) = 0;
    // Only the parent, name, start and CPU times (the user is left 0): what following a process
    // already known needs, cheaper than entry() where the user takes a call of its own.
    virtual std::optional<ProcessEntry> times(std::int32_t pid) { return entry(pid, false); }
    virtual std::optional<std::string> executablePath(std::int32_t pid) = 0;
    // The argument list (program first), at most 1 MiB of it.
    virtual std::optional<std::vector<std::string>> arguments(std::int32_t pid) = 0;
    // The unified cgroup path ("/user.slice/user-1000.slice/...").
    virtual std::optional<std::string> cgroup(std::int32_t pid) = 0;
    // The CPU of a cgroup (a path as cgroup() gives it) and of each cgroup right below it.
    virtual std::optional<CgroupCPU> cgroupCPU(const std::string&) { return std::nullopt; }
    // The Flatpak application id or Snap name of the process's sandbox.
    virtual std::optional<std::string> sandboxApp(std::int32_t pid, const std::optional<std::string>& path) = 0;
    // The legacy helper's snapshot file, when one is configured and safe to read.
    virtual std::optional<std::string> helperSnapshotFile() = 0;
    // The user running this program.
    virtual std::uint32_t userId() = 0;
    // The pid the kernel handed out last (to a process or a thread), where the platform tells it
    // cheaply: while it stands still no process has started, so the table need not be listed.
    virtual std::optional<std::int32_t> newestPid() { return std::nullopt; }
    // Whether the table is a PID namespace's (a container or sandbox): processes of the host and
    // of other namespaces run on the same processors but are not in it.
    virtual bool partialTable() { return false; }

    // pids() with entry(pid, true) of each, leaving out processes that are gone.
    std::vector<ProcessEntry> table();
};

} // namespace tallyvane
