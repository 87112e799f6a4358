#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <sys/types.h>

#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/ProcPidFormats.h"
#include "SystemCore/ProcessTableSource.h"

namespace tallyvane {

// The process table from /proc: <pid>/stat (name, parent, CPU times, start, resident size),
// statm (resident and anonymous pages), status (effective user, shared memory, swap), cmdline,
// cgroup and the exe link. The boot time is read once, so a process's start never jitters between
// reads.
//
// A full read costs a stat read per process, a statm read for a process whose resident size
// (stat's rss) moved since the last read, and an fstat of the <pid> folder for a process in its
// first kOwnerWatch here or whose status is read again. The
// footprint (RssAnon + RssShmem + VmSwap) follows memory on every read: its anonymous part, which
// is what grows when a program allocates, comes from statm (resident less file-backed and shared
// pages). status costs as much as stat to read and its shared-memory and swap figures change
// slowly, so they are kept per process (pid and start) and read again only after kStatusRefresh,
// or when the folder's owner changes: the folder's owner is the effective user (its dumpability
// shows only on the files inside), so a setuid change shows there (at the next read in a
// process's first kOwnerWatch, later with the status). Where statm cannot be read the
// footprint is status's, as old as the kept figures.
// Each process's folder (O_PATH), stat and statm files are kept open once read (together up to
// half the descriptors the program may open) and read again with one pread each, the folder's
// owner with one fstat: a descriptor of an ended process reads nothing, not the figures of a later
// process at its pid, so it is then dropped with the folder and the path opened afresh.
// The table is listed again only when loadavg names a pid handed out since the last listing, and
// the pids between two are listed from a pid listed before on.
// Used from several threads: the caches have their own mutexes.
class ProcTableSource final : public ProcessTableSource {
public:
    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds kStatusRefresh { 300 };
    static constexpr std::chrono::seconds kOwnerWatch { 60 };

    // `helperSnapshot`: where to look for the legacy helper's snapshot; the program sets none
    // (that helper does not exist on Linux), tests do. `steadyNow` times the status refresh.
    // `cgroups`: the unified cgroup hierarchy; none: where <proc>/self/mountinfo mounts its root,
    // looked up at the first cgroupCPU (most users of a source never read a cgroup's CPU).
    explicit ProcTableSource(std::filesystem::path proc = "/proc",
        std::optional<std::filesystem::path> helperSnapshot = std::nullopt,
        SteadyNow steadyNow = std::chrono::steady_clock::now,
        std::optional<std::filesystem::path> cgroups = std::nullopt);

    std::vector<std::int32_t> pids() override;
    std::vector<std::int32_t> pidsBetween(std::int32_t after, std::int32_t upTo) override;
    std::optional<ProcessEntry> entry(std::int32_t pid, bool withMemory) override;
    std::optional<ProcessEntry> times(std::int32_t pid) override;
    std::optional<std::string> executablePath(std::int32_t pid) override;
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) override;
    std::optional<std::string> cgroup(std::int32_t pid) override;
    std::optional<CgroupCPU> cgroupCPU(const std::string& cgroup) override;
    std::optional<std::string> sandboxApp(std::int32_t pid, const std::optional<std::string>& path) override;
    std::optional<std::string> helperSnapshotFile() override;
    std::uint32_t userId() override;
    std::optional<std::int32_t> newestPid() override;
    // Whether the reader's PID namespace (of "self" in the folder) is not the machine's initial one.
    bool partialTable() override { return m_partialTable; }

    // The boot time in seconds since 1970 as read at construction (0 when /proc/stat lacked it).
    double bootTime() const { return m_bootTime; }

private:
    // What status said of one process, and what decides whether it still holds.
    struct StatusFigures {
        std::uint64_t startTicks = 0; // with the pid, the process's identity
        std::uint32_t folderOwner = 0;
        std::chrono::steady_clock::time_point firstRead; // of this process
        std::chrono::steady_clock::time_point readAt;
        std::uint32_t effectiveUid = 0;
        std::uint64_t footprint = 0;
        std::uint64_t swapped = 0;
        std::uint64_t sharedAndSwapped = 0; // the footprint's part that statm does not tell
    };

    // One stat read: the entry without user or memory, and the fields it came from.
    struct StatEntry {
        ProcessEntry entry;
        ProcPidFormats::Stat stat;
    };
    std::optional<StatEntry> statEntry(std::int32_t pid);
    using KeptFiles = std::unordered_map<std::int32_t, FileDescriptor>;
    // A file's text through the kept descriptor in `files`, or a new one opened in the process's
    // folder; in `buffer`.
    std::optional<std::string_view> keptText(KeptFiles& files, std::int32_t pid, const char* name, std::string& buffer);
    // Descriptors kept, under m_filesMutex.
    std::size_t keptCount() const;
    // The folder's owner: through the kept folder, else by its path.
    std::optional<std::uint32_t> folderOwner(std::int32_t pid);
    // The owner kept with the status of a process seen for kOwnerWatch, while that status holds.
    std::optional<std::uint32_t> settledOwner(std::int32_t pid, std::uint64_t startTicks);
    std::optional<std::string_view> statText(std::int32_t pid);
    std::optional<ProcPidFormats::Statm> statm(std::int32_t pid);
    // statm's figures, read again only when stat's resident size moved since the last read.
    std::optional<ProcPidFormats::Statm> residentPages(std::int32_t pid, const ProcPidFormats::Stat& stat);
    std::uint64_t nanoseconds(double ticks) const;
    std::optional<StatusFigures> statusFigures(std::int32_t pid, std::uint64_t startTicks, std::uint32_t folderOwner);
    // The /proc folder's pids, listed now.
    std::vector<std::int32_t> listed();
    void forgetAllBut(const std::vector<std::int32_t>& listed);
    // The process is gone: its kept file closes, and a reused listing leaves it out.
    void ended(std::int32_t pid);

    FileDescriptor m_proc;
    std::optional<std::filesystem::path> m_cgroupRoot; // as given; else found at the first cgroupCPU
    std::once_flag m_cgroupsOpened;
    FileDescriptor m_cgroups; // the unified hierarchy's root folder (O_PATH)
    std::optional<std::filesystem::path> m_helperSnapshot;
    SteadyNow m_steadyNow;
    double m_bootTime = 0;
    // loadavg names the newest pid of the reader's own pid namespace, which tells of the listed
    // table only when the folder is that namespace's.
    bool m_ownNamespace = false;
    bool m_partialTable = false;
    FileDescriptor m_loadavg;
    double m_ticksPerSecond = 100;
    std::uint64_t m_pageSize = 4096;
    std::mutex m_mutex;
    std::unordered_map<std::int32_t, StatusFigures> m_status; // by pid
    // What statm said at its last read, with the start and stat's resident size at that read.
    struct KeptStatm {
        std::uint64_t startTicks = 0;
        std::uint64_t statResident = 0;
        ProcPidFormats::Statm statm;
    };
    std::unordered_map<std::int32_t, KeptStatm> m_statm; // by pid
    std::mutex m_listingMutex;
    // The folder, listed from its start, or, on procfs, from the position of a pid listed before.
    FileDescriptor m_listing;
    bool m_resumable = false;
    struct PidPosition {
        std::int32_t pid = 0;
        off_t position = 0; // lists again from this pid's entry
    };
    std::vector<PidPosition> m_positions; // by pid, of the last whole listing and the parts since
    std::vector<std::int32_t> m_listed;
    std::optional<std::int32_t> m_listedNewest; // the newest pid when m_listed was taken
    std::mutex m_filesMutex;
    KeptFiles m_folders; // by pid: an O_PATH descriptor of the folder, kept with its stat file
    KeptFiles m_statFiles; // by pid
    KeptFiles m_statmFiles; // by pid
    std::unordered_set<std::int32_t> m_ended; // since m_listed was taken
    std::size_t m_maxStatFiles = 0;
};

} // namespace tallyvane
