#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "MeterCore/Date.h"
#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/ProcessReading.h"
#include "SystemCore/ProcessTableSource.h"

namespace tallyvane {

// What the cgroups that hold application units said at one read, by path.
using UnitFolders = std::unordered_map<std::string, CgroupCPU>;

// Application units that the watch of young processes met between two reads, which the next read
// may find already removed (a short build started and ended in a unit of its own).
struct UnitsBetweenReads {
    // The cgroup that holds each unit, as it stood before its units started: each listed at 0. A
    // unit that held processes at the read before made its folder known then, so every unit in a
    // folder unknown at that read started since.
    UnitFolders folders;
    // By unit path: the parent of each process met in it (by pid).
    std::unordered_map<std::string, std::unordered_map<std::int32_t, std::int32_t>> parents;
};

// The path of the cgroup that holds a unit's.
std::string folderOf(const std::string& unit);

// Reads the cgroups that hold application units: each is read whole (its own CPU and every unit's
// in it) at every read from the first of its units seen on, so that a unit's CPU is known from its
// start, and after its manager removed it once empty, from what the folder kept. One reader per
// run of reads, called from one thread at a time.
class UnitFolderReader {
public:
    UnitFolders read(
        ProcessTableSource& table, const std::vector<ProcessReading>& readings, const UnitsBetweenReads& between = {});

private:
    std::set<std::string> m_known;
};

// The CPU of application units over each interval between reads, from their cgroups' cpu.stat (a
// unit's counts what its processes used, the ended and the detached ones too). Main thread only.
class UnitCPU {
public:
    struct Figures {
        // Of each unit that holds processes of the pass.
        ProcessAttribution::PercentByUnit live;
        // Of each unit that the previous pass counted (trails()) and whose processes all ended since.
        std::vector<ProcessAttribution::EndedUnit> ended;
    };

    // The figures of a pass at `time`, `interval` seconds after the previous one, none above
    // `processors` cores. A unit new to a folder read at the previous pass started since; so did
    // a unit whose processes all started since, in a folder not read then. What the units that
    // were removed since the previous pass used is what their folder grew by beyond its present
    // units, shared among them by their CPU over the interval before; not where processes sit in
    // the folder itself, whose time would be among it. A folder not read then counts from where
    // `between` saw it before its units; a unit `between` met and no pass counted, gone now, ends
    // at this pass, started by the parent of its first process.
    Figures figures(const UnitFolders& folders, const std::vector<ProcessReading>& readings, Date time, double interval,
        int processors, const UnitsBetweenReads& between = {});

    // Where the snapshot of each pass leaves the units it counted, for the next pass's ended units.
    ProcessAttribution::UnitTrails& trails() { return m_trails; }

private:
    UnitFolders m_previous;
    std::unordered_map<std::string, double> m_previousPercents; // by unit path
    ProcessAttribution::UnitTrails m_trails;
};

} // namespace tallyvane
