/*
 * Turns cgroup CPU counters into percentages per application unit. The reader first collects the
 * folders that hold units and reads each one; figures() then compares that read with the one
 * before. State passes from one call to the next: the known folders in the reader, and the last
 * counters, percentages and trails in the calculator. figures() replaces the counters and
 * percentages at its end, so it has to run once per pass and in order of time.
 */
#include "SystemCore/UnitCPU.h"

#include <algorithm>

namespace tallyvane {

std::string folderOf(const std::string& unit)
{
    // "/a/b.scope" gives "/a"; "/b.scope" and a name without a slash both give "/".
    const auto slash = unit.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : unit.substr(0, slash);
}

namespace {

std::string pathIn(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash, and "//name" would not match the unit paths that serve as
    // map keys.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

UnitFolders UnitFolderReader::read(
    ProcessTableSource& table, const std::vector<ProcessReading>& readings, const UnitsBetweenReads& between)
{
    // Folders are learned before any is read, so a unit first seen now has its folder in this same
    // read.
    for (const ProcessReading& reading : readings)
        if (reading.unit)
            m_known.insert(folderOf(*reading.unit));
    for (const auto& [folder, cpu] : between.folders)
        m_known.insert(folder);
    UnitFolders folders;
    for (auto folder = m_known.begin(); folder != m_known.end();) {
        if (auto read = table.cgroupCPU(*folder)) {
            folders.emplace(*folder, std::move(*read));
            ++folder;
        } else {
            folder = m_known.erase(folder); // removed: a later unit in it makes it known again
        }
    }
    return folders;
}

UnitCPU::Figures UnitCPU::figures(const UnitFolders& folders, const std::vector<ProcessReading>& readings, Date time,
    double interval, int processors, const UnitsBetweenReads& between)
{
    Figures figures;
    std::unordered_map<std::string, double> percents; // every unit of a folder read at both passes
    // Four processors allow up to 400%; a count below 1 is taken as one.
    const double cap = std::max(processors, 1) * 100.0;
    // 1.5e9 ns over 2 s is 75%. Each call sits behind a check that the interval is positive.
    const auto percent = [&](double nanos) { return std::min(nanos / (interval * 1e9) * 100, cap); };
    if (interval > 0) {
        for (const auto& [folder, now] : folders) {
            const auto previous = m_previous.find(folder);
            const auto seen = between.folders.find(folder);
            if (previous == m_previous.end() && seen == between.folders.end())
                continue;
            // The previous read is the preferred base; what `between` saw serves only for a folder
            // that read did not have.
            const CgroupCPU& before = previous != m_previous.end() ? previous->second : seen->second;
            const auto& was = before.children;
            double grown = 0; // by the units listed now
            for (const auto& [name, nanos] : now.children) {
                const auto found = was.find(name);
                // Not listed before, or made again under the same name: started since.
                const std::uint64_t since = found == was.end() || found->second > nanos ? 0 : found->second;
                // A unit that went from 500 to 200 was made again, so its whole 200 counts, not a
                // wrapped difference.
                grown += double(nanos - since);
                percents[pathIn(folder, name)] = percent(double(nanos - since));
            }
            // The units' own figures above stand even when the folder's remainder cannot be used.
            // A folder counter that went backwards also stops here, as the unsigned subtraction
            // below would wrap.
            if (now.holdsProcesses || before.holdsProcesses || now.nanos < before.nanos)
                continue;
            std::vector<std::string> removed;
            double weights = 0;
            // A set, so that a unit both listed before and met in between gets one share.
            std::set<std::string> gone; // by name
            for (const auto& [name, nanos] : was)
                gone.insert(name);
            for (const auto& [unit, parents] : between.parents)
                if (folderOf(unit) == folder)
                    gone.insert(unit.substr(unit.rfind('/') + 1));
            for (const auto& name : gone) {
                if (now.children.contains(name))
                    continue;
                removed.push_back(pathIn(folder, name));
                const auto last = m_previousPercents.find(removed.back());
                weights += last == m_previousPercents.end() ? 0 : last->second;
            }
            // When the present units grew by more than the folder did, nothing is left to share.
            const double left = std::max(double(now.nanos - before.nanos) - grown, 0.0);
            for (const auto& unit : removed) {
                const auto last = m_previousPercents.find(unit);
                // With 800 left and earlier figures of 30% and 10%, the shares are 600 and 200. A
                // unit without an earlier figure gets 0 beside these; if none has one, all get
                // equal parts.
                const double share = weights > 0 ? (last == m_previousPercents.end() ? 0 : last->second) / weights
                                                 : 1.0 / double(removed.size());
                percents[unit] = percent(left * share);
            }
        }
    }

    // The units of the pass; those new to a folder not read before count from their start when
    // every process in them started since the previous pass.
    std::unordered_map<std::string, bool> allNew; // by unit
    for (const ProcessReading& reading : readings) {
        if (!reading.unit)
            continue;
        const bool young = ProcessAttribution::startedWithin(reading, time, interval);
        const auto [found, added] = allNew.try_emplace(*reading.unit, young);
        // One older process is enough to make the unit count as not new.
        found->second = found->second && young;
    }
    for (const auto& [unit, young] : allNew) {
        if (const auto found = percents.find(unit); found != percents.end()) {
            figures.live.emplace(unit, found->second);
            continue;
        }
        const auto folder = folders.find(folderOf(unit));
        // Without a base, the full counter is used only if the unit is young and its folder was
        // not in the previous read; otherwise the unit is left out.
        if (!young || !(interval > 0) || folder == folders.end() || m_previous.contains(folder->first))
            continue;
        const auto own = folder->second.children.find(unit.substr(unit.rfind('/') + 1));
        if (own != folder->second.children.end())
            figures.live.emplace(unit, percent(double(own->second)));
    }
    for (const auto& [unit, trail] : m_trails) {
        const auto found = percents.find(unit);
        if (!allNew.contains(unit) && found != percents.end())
            figures.ended.push_back(ProcessAttribution::EndedUnit { trail, found->second });
    }
    for (const auto& [unit, parents] : between.parents) {
        const auto found = percents.find(unit);
        const auto app = ProcessAttribution::applicationIdOfUnit(unit.substr(unit.rfind('/') + 1));
        // A unit still live or already covered by its trail is skipped, so it is not reported
        // twice.
        if (allNew.contains(unit) || m_trails.contains(unit) || found == percents.end() || !app)
            continue;
        // Looks for a parent that is not itself a process met in the unit. If 50 has parent 7 and
        // 51 has parent 50, the launcher is 7; with no such parent it is 0.
        const auto first = std::find_if(parents.begin(), parents.end(),
            [&launchers = parents](const auto& each) { return !launchers.contains(each.second); });
        const std::int32_t launcher = first == parents.end() ? 0 : first->second;
        figures.ended.push_back(ProcessAttribution::EndedUnit { { *app, launcher }, found->second });
    }

    // Stored only now, since everything above compares with the earlier pass. The live figures are
    // merged in so that units counted from their start also have a weight if they are removed
    // next.
    m_previous = folders;
    for (const auto& [unit, cpu] : figures.live)
        percents.insert_or_assign(unit, cpu);
    m_previousPercents = std::move(percents);
    return figures;
}

} // namespace tallyvane
