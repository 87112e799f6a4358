#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MeterCore/Clock.h"
#include "MeterCore/ProcessReading.h"
#include "SystemCore/HelperSnapshot.h"
#include "SystemCore/LocalProcessCollector.h"
#include "SystemCore/ProcessTableSource.h"
#include "SystemCore/UnitCPU.h"

namespace tallyvane {

// Turns the process table into one ProcessReading per process, completed from the legacy
// helper's snapshot or the built-in collector, and catches the CPU of the user's short-lived
// processes between reads. Shared between threads: every call runs behind the reader's mutex.
//
// The full argument list of a process is never kept, logged or stored: only the label derived from
// it, since arguments can hold tokens.
class ProcessReader {
public:
    using HelperSnapshot = tallyvane::HelperSnapshot;
    using HelperRow = tallyvane::HelperRow;

    // A recently started process of the user, watched between reads.
    struct Young {
        std::int32_t pid = 0;
        std::int32_t ppid = 0;
        std::string name;
        std::optional<std::string> path;
        Date start;
        std::uint64_t cpu = 0; // nanoseconds at the last look
        bool operator==(const Young&) const = default;
    };

    static constexpr double kYoungAge = 30; // seconds after start when watching begins at the latest
    static constexpr double kRetireAge = 60; // a watched process this old is no longer watched
    static constexpr std::size_t kMaxExited = 5000;
    // A watched process whose CPU time stood still at two looks in a row is looked at again after
    // about 2, 4, 8, 16 and then every 32 tracking passes, yet at least every 5 s, so a burst of
    // idle young processes costs a fraction of a read each; one that used CPU is looked at every
    // pass. What an idle process uses after its last look before it ends is covered by its
    // parent's time of reaped children, which the next read counts. A process whose parent counted
    // reaped children at the last read is credited whole through that count once it ends, as the
    // read leaves out what the watch saw of it: it is looked at only at the longest gap, however
    // busy, and adds nothing to a pass's figure.
    static constexpr std::uint64_t kMaxPassesBetweenLooks = 32;
    static constexpr double kMaxSecondsBetweenLooks = 5;

    ProcessReader(ProcessTableSource& source, const Clock& clock, LocalProcessCollector::CommandRunner runner = {});

    // One reading per process of the table, then one per watched process that exited since the
    // last read (unless its parent's reading counts reaped children). An empty table changes
    // nothing and gives an empty list. `storage`, a former read's list, is emptied and lends its
    // room: a steady table then costs no new block (a large one is mapped and unmapped afresh).
    // When it is the list the last read returned, as it was returned, each process still running
    // keeps its reading: its texts are not copied again, only its figures laid anew.
    std::vector<ProcessReading> read(std::vector<ProcessReading> storage = {});

    // The snapshot the last read used; none before the first read of a non-empty table.
    std::optional<HelperSnapshot> lastSnapshot();
    // The application units the watch met between the read before the last and the last.
    UnitsBetweenReads unitsBeforeLastRead();

    // CPU percent (of one core) the user's young processes used since the previous call, those
    // whose parent counts reaped children left out: what only the watch sees whole.
    double trackYoung(Date now);
    // True when a tracking pass at `now` would find nothing (no process is watched and the kernel
    // has handed out no pid since the last listing); it then counts as that pass. Costs one small
    // read and never waits for the reader, so a caller may ask it on its own thread before sending
    // a pass to a worker; false while a read or pass holds the reader.
    bool nothingToTrack(Date now);

    // Resident size plus swapped bytes per process, for readings with a resident size.
    static std::unordered_map<ProcessKey, std::uint64_t> estimateMemory(
        const std::vector<ProcessReading>& readings, ProcessTableSource& source);

    // For tests: what is watched and what waits to be reported.
    std::size_t youngCount();
    std::vector<Young> exited();

private:
    // The helper's snapshot file when it is there, readable, of version 1 and fresh at `now`.
    std::optional<HelperSnapshot> loadHelperSnapshot(Date now);

    struct Known {
        std::string name; // whole, where the kernel's is cut at 15 bytes
        std::optional<std::string> path;
        std::string label;
        std::optional<std::string> cgroup;
        std::optional<std::string> unit;
        std::optional<std::string> sandboxApp;
        std::optional<std::string> script;
    };

    // A watched process and when to look at it again.
    struct Watched {
        Young young;
        std::uint64_t nextLook = 0; // tracking pass
        int idleLooks = 0; // looks in a row at which its CPU time stood still
        bool credited = false; // through its parent, at the last look
        Date lookedAt;
        std::uint64_t seenPass = 0; // the last tracking pass whose listing held it
    };

    // The snapshot's row of each table entry.
    struct Rows {
        const HelperSnapshot& snapshot;
        bool inOrder; // one row per entry with figures, in the table's order
        std::size_t next = 0;
        std::optional<HelperSnapshots::RowIndex> index;
        const HelperRow* find(ProcessKey key, bool firstOfKey);
    };
    // The last read's readings, taken over by the processes still running.
    struct Former {
        std::vector<ProcessReading> list;
        std::size_t next = 0;
        ProcessReading* find(ProcessKey key);
    };

    void takeParentsCgroupWhereGone(std::vector<ProcessReading>& readings);
    ProcessReading makeReading(
        ProcessEntry& entry, std::unordered_set<ProcessKey>& seen, Rows& rows, Former& former, bool young);
    void moveIntoUnit(ProcessReading& reading, ProcessKey key);
    const Known& known(const ProcessEntry& entry, ProcessKey key);
    std::optional<std::string> path(std::int32_t pid, ProcessKey key);
    // Watches a process from now on, with a first look at it.
    void watch(const ProcessEntry& entry, const std::string& identity, Date now, std::uint64_t& sum);
    // Notes the application unit of a newly watched process, and its folder when first met.
    void noteUnit(const ProcessEntry& entry);
    void look(Watched& watched, std::uint64_t cpu, Date now, std::uint64_t& sum);
    // Whether the last read found the process's parent counting reaped children.
    bool credited(const Young& young) const;
    // Whether a watched process may wait for a later pass: idle at its last looks, or credited.
    bool restsThisPass(const Watched& watched, Date now) const;
    // A tracking pass over the listed table, and one over the watched processes alone for when
    // no process started since the last listing; the pids started since, which join the latter.
    void trackListed(Date now, std::uint64_t& sum);
    void trackWatched(Date now, std::uint64_t& sum);
    void trackStarted(const std::vector<std::int32_t>& started, Date now, std::uint64_t& sum);
    // A pid neither watched nor known to be old: watched from now on when its process is a
    // young one of the user's, else known to be old.
    void considerNew(std::int32_t pid, Date now, std::uint64_t& sum);
    // Moves watched processes that `isSeen` says are gone to the exited list, and stops watching
    // those that have grown old.
    template <class IsSeen> void retireExited(IsSeen&& isSeen, Date now);

    ProcessTableSource& m_source;
    const Clock& m_clock;
    std::mutex m_mutex;
    std::uint32_t m_uid;
    std::unordered_map<ProcessKey, Known> m_known; // for the life of the process
    std::unordered_map<std::string, Watched> m_young; // by identity
    std::unordered_map<std::int32_t, std::string> m_youngByPid; // the identity of each watched pid
    std::uint64_t m_trackPasses = 0;
    std::deque<Young> m_exited;
    std::optional<Date> m_lastTrack;
    // The source's newest pid when the table was last listed for tracking; cleared by a read,
    // after which the young processes it saw are watched from the next listing on.
    std::optional<std::int32_t> m_listedNewest;
    // Pids of processes seen too old (or not the user's) to be young, so tracking skips them
    // without reading them again.
    std::unordered_set<std::int32_t> m_old;
    // Pids whose reading at the last read counted reaped children.
    std::unordered_set<std::int32_t> m_reapers;
    LocalProcessCollector m_local;
    std::optional<HelperSnapshot> m_lastSnapshot;
    UnitsBetweenReads m_unitsSeen; // since the last read
    UnitsBetweenReads m_unitsBeforeRead;
    // The block of the list before the last, for the next read's list.
    std::vector<ProcessReading> m_spare;
    // What the last read returned; compared, never followed.
    const ProcessReading* m_lastList = nullptr;
    std::size_t m_lastListSize = 0;
};

} // namespace tallyvane
