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

    ProcessReader(ProcessTableSource& source, const Clock& clock, LocalProcessCollector::CommandRunner runner = {});

    // One reading per process of the table, then one per watched process that exited since the
    // last read (unless its parent's reading counts reaped children). An empty table changes
    // nothing and gives an empty list.
    std::vector<ProcessReading> read();

    // The snapshot the last read used; none before the first read of a non-empty table.
    std::optional<HelperSnapshot> lastSnapshot();

    // CPU percent (of one core) the user's young processes used since the previous call.
    double trackYoung(Date now);

    // Resident size plus swapped bytes per identity, for readings with a resident size.
    static std::unordered_map<std::string, std::uint64_t> estimateMemory(
        const std::vector<ProcessReading>& readings, ProcessTableSource& source);

    // For tests: what is watched and what waits to be reported.
    std::size_t youngCount();
    std::vector<Young> exited();

private:
    struct Known {
        std::optional<std::string> path;
        std::string label;
        std::optional<std::string> cgroup;
        std::optional<std::string> sandboxApp;
        std::optional<std::string> script;
    };

    std::optional<ProcessReading> makeReading(
        const ProcessEntry& entry, std::unordered_set<std::string>& seen, const HelperSnapshots::RowIndex& rows);
    const Known& known(const ProcessEntry& entry, const std::string& identity);
    std::optional<std::string> path(std::int32_t pid, const std::string& identity);
    void retireExited(const std::unordered_set<std::string>& seen, Date now);

    ProcessTableSource& m_source;
    const Clock& m_clock;
    std::mutex m_mutex;
    std::uint32_t m_uid;
    std::unordered_map<std::string, Known> m_known; // by identity, for the life of the process
    std::unordered_map<std::string, Young> m_young;
    std::deque<Young> m_exited;
    std::optional<Date> m_lastTrack;
    // Pids of processes seen too old (or not the user's) to be young, so tracking skips them
    // without reading them again.
    std::unordered_set<std::int32_t> m_old;
    LocalProcessCollector m_local;
    std::optional<HelperSnapshot> m_lastSnapshot;
};

} // namespace tallyvane
