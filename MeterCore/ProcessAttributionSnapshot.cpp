#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "MeterCore/ProcessAttribution.h"

namespace tallyvane::ProcessAttribution {

namespace {

constexpr double nanosPerSecond = 1e9;

template <class Map>
typename Map::mapped_type valueOr(const Map& map, const ProcessKey& key, typename Map::mapped_type fallback)
{
    const auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

// A source's NaN or infinity would poison every sum and then the archive file.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

struct Pass {
    const NanosByIdentity& previousCPUNanos;
    const NanosByIdentity& estimates;
    const PercentByIdentity& childCPU;
    Date time;
    double interval;

    double cpuPercent(const ProcessReading& reading, const ProcessKey& identity) const
    {
        if (reading.cpuPercent)
            return finiteOrZero(*reading.cpuPercent);
        if (!(interval > 0) || !reading.cpuNanos)
            return 0;
        std::uint64_t previous = 0;
        if (const auto found = previousCPUNanos.find(identity); found != previousCPUNanos.end())
            previous = found->second;
        else if (!startedWithin(reading, time, interval))
            return 0; // seen for the first time, but not new: its past CPU time is not from this interval
        if (*reading.cpuNanos < previous)
            return 0;
        const double own = double(*reading.cpuNanos - previous) / (interval * nanosPerSecond) * 100;
        return finiteOrZero(own + valueOr(childCPU, identity, 0.0));
    }

    std::uint64_t memoryEstimate(const ProcessReading& reading, const ProcessKey& identity) const
    {
        if (reading.footprint)
            return *reading.footprint;
        const auto estimate = valueOr(estimates, identity, std::uint64_t(0));
        return reading.resident ? std::max(estimate, *reading.resident) : estimate;
    }
};

// Takes up to `amount` off the reaped time of process `pid` and its ancestors, nearest first.
void takeOffReaped(PercentByIdentity& reaped, std::int32_t pid, double amount, const ReadingPointersByPid& byPid)
{
    for (std::size_t step = 0; amount > 0 && step < byPid.size(); ++step) {
        const auto up = byPid.find(pid);
        if (up == byPid.end())
            return;
        if (const auto reaper = reaped.find(up->second->key()); reaper != reaped.end()) {
            const double taken = std::min(amount, reaper->second);
            reaper->second -= taken;
            amount -= taken;
        }
        pid = up->second->ppid;
    }
}

// The application units of one pass: those all of whose readable processes are in the unit's own
// group, and of them those whose cgroup's CPU was read twice, which stands for their processes'.
class UnitUse {
public:
    UnitUse(const PercentByUnit& unitCPU, bool everyUnit)
        : m_unitCPU(unitCPU)
        , m_everyUnit(everyUnit)
    {
    }

    void see(const std::string& group, const ProcessReading& reading)
    {
        if (!reading.unit || (!m_everyUnit && !m_unitCPU.contains(*reading.unit)))
            return;
        const std::string_view unit = *reading.unit;
        const auto [found, added] = m_units.try_emplace(unit, Unit { group, false });
        const auto name = unit.substr(unit.rfind('/') + 1);
        found->second.mixed = found->second.mixed || found->second.group != group || applicationIdOfUnit(name) != group;
    }

    // The unit whose CPU counts for `reading`, if any.
    std::optional<std::string_view> of(const ProcessReading& reading) const
    {
        if (m_units.empty() || !reading.unit)
            return std::nullopt;
        const std::string_view unit = *reading.unit;
        const auto found = m_units.find(unit);
        if (found == m_units.end() || found->second.mixed || !m_unitCPU.contains(*reading.unit))
            return std::nullopt;
        return unit;
    }

    double cpu(std::string_view unit) const { return m_unitCPU.at(std::string(unit)); }

    // A unit's CPU beyond what its processes' own times show is that of processes which left it
    // unseen: detached children that ended, reaped outside the unit by a subreaper above it (the
    // user manager) or by process 1. Their count of reaped children holds that time too; it comes
    // off theirs (`childCPU`), nearest ancestor first, so that it is not counted twice. So does
    // what ended units used, from their launchers up. None when nothing changes.
    std::optional<PercentByIdentity> withoutDetached(const PercentByIdentity& childCPU,
        const ReadingPointersByPid& byPid, const Pass& pass, const std::vector<EndedUnit>& endedUnits) const
    {
        std::unordered_map<std::string_view, double> seen; // by unit: what its processes' times show
        std::unordered_map<std::string_view, const ProcessReading*> top; // a process whose parent is outside
        for (const auto& [pid, reading] : byPid) {
            const auto unit = of(*reading);
            if (!unit)
                continue;
            seen[*unit] += pass.cpuPercent(*reading, reading->key());
            const auto parent = byPid.find(reading->ppid);
            if (parent == byPid.end() || of(*parent->second) != unit)
                top.try_emplace(*unit, reading);
        }
        std::optional<PercentByIdentity> result;
        const auto takeOff = [&](std::int32_t launcher, double amount) {
            if (!(amount > 0))
                return;
            if (!result)
                result = childCPU;
            takeOffReaped(*result, launcher, amount, byPid);
        };
        for (const auto& [unit, shown] : seen)
            if (const auto from = top.find(unit); from != top.end())
                takeOff(from->second->ppid, cpu(unit) - shown);
        for (const auto& ended : endedUnits)
            takeOff(ended.trail.launcher, ended.cpu);
        return result;
    }

    // The units all of whose processes are in the unit's own group, with their launchers.
    void trails(const ReadingPointersByPid& byPid, UnitTrails& into) const
    {
        into.clear();
        for (const auto& [pid, reading] : byPid) {
            if (!reading->unit)
                continue;
            const auto found = m_units.find(*reading->unit);
            if (found == m_units.end() || found->second.mixed)
                continue;
            const auto parent = byPid.find(reading->ppid);
            if (parent == byPid.end() || parent->second->unit != reading->unit)
                into.try_emplace(*reading->unit, UnitTrail { std::string(found->second.group), reading->ppid });
        }
    }

private:
    struct Unit {
        std::string_view group;
        bool mixed = false;
    };
    const PercentByUnit& m_unitCPU;
    bool m_everyUnit;
    std::unordered_map<std::string_view, Unit> m_units;
};

AppUsage appUsage(const std::string& group, const std::vector<const ProcessReading*>& readings, const Pass& pass,
    const UnitUse& units, double& cpuSum)
{
    AppUsage app;
    app.name = group;
    app.processCount = std::int64_t(readings.size());
    std::unordered_map<std::string, std::size_t> itemIndex;
    // The processes of a unit count at the unit's CPU, which holds also what their detached and
    // reaped children used; their items keep their own.
    std::unordered_set<std::string_view> unitsCounted;
    double ownOfUnits = 0;
    for (const auto* reading : readings) {
        const auto identity = reading->key();
        const double percent = pass.cpuPercent(*reading, identity);
        if (const auto unit = units.of(*reading)) {
            ownOfUnits += percent;
            if (unitsCounted.insert(*unit).second)
                app.cpu += units.cpu(*unit);
        }
        auto [slot, created] = itemIndex.try_emplace(reading->label, app.items.size());
        if (created) {
            app.items.emplace_back();
            app.items.back().label = reading->label;
            app.items.back().isToolServer = isToolServer(group, *reading);
        }
        auto& item = app.items[slot->second];
        item.count += 1;
        item.cpu += percent;
        item.resident += reading->resident.value_or(0);
        item.estimate += pass.memoryEstimate(*reading, identity);
    }
    std::stable_sort(app.items.begin(), app.items.end(),
        [](const ProcessItemUsage& a, const ProcessItemUsage& b) { return a.estimate > b.estimate; });
    for (const auto& item : app.items) {
        app.cpu += item.cpu;
        app.resident += item.resident;
        app.estimate += item.estimate;
    }
    app.cpu = std::max(app.cpu - ownOfUnits, 0.0);
    cpuSum += app.cpu;
    return app;
}

void scaleCPU(std::vector<AppUsage>& apps, double factor, double& cpuSum)
{
    cpuSum = 0;
    for (auto& app : apps) {
        app.cpu *= factor;
        for (auto& item : app.items)
            item.cpu *= factor;
        cpuSum += app.cpu;
    }
}

} // namespace

bool startedWithin(const ProcessReading& reading, Date time, double interval)
{
    return unixSeconds(time) - unixSeconds(reading.start) < interval + 1;
}

void chargeReapers(NanosByIdentity& charged, const std::vector<ProcessReading>& readings,
    const NanosByIdentity& previousChildNanos, Date time, double interval)
{
    if (charged.empty())
        return;
    struct Living {
        std::int32_t ppid = 0;
        ProcessKey identity;
        std::uint64_t grown = 0; // what its count of reaped children grew by
    };
    std::unordered_map<std::int32_t, Living> living;
    for (const auto& reading : readings) {
        if (reading.ended || !reading.childNanos)
            continue;
        const auto identity = reading.key();
        const auto previous = previousChildNanos.find(identity);
        std::uint64_t grown = 0;
        if (previous != previousChildNanos.end() && previous->second <= *reading.childNanos)
            grown = *reading.childNanos - previous->second;
        else if (previous == previousChildNanos.end() && interval > 0 && startedWithin(reading, time, interval))
            grown = *reading.childNanos;
        living.try_emplace(reading.pid, Living { reading.ppid, identity, grown });
    }
    const auto room = [&](const Living& process) {
        const auto already = valueOr(charged, process.identity, std::uint64_t(0));
        return process.grown > already ? process.grown - already : 0;
    };
    std::vector<std::pair<std::int32_t, std::uint64_t>> excess; // by the reaper's pid
    for (auto& [identity, nanos] : charged) {
        const auto reaper = living.find(identity.pid);
        if (reaper == living.end() || !(reaper->second.identity == identity) || nanos <= reaper->second.grown)
            continue;
        excess.emplace_back(identity.pid, nanos - reaper->second.grown);
        nanos = reaper->second.grown;
    }
    for (auto [pid, left] : excess) {
        // A loop of pids (a reused pid) ends the walk as leaving the table does.
        for (std::size_t step = 0; left > 0 && step < living.size(); ++step) {
            const auto up = living.find(living.at(pid).ppid);
            if (up == living.end())
                break;
            const auto taken = std::min(left, room(up->second));
            if (taken > 0)
                charged[up->second.identity] += taken;
            left -= taken;
            pid = up->first;
        }
    }
}

PercentByIdentity cpuPercents(const std::vector<ProcessReading>& readings, const NanosByIdentity& previousChildNanos,
    int processors, const NanosByIdentity& endedChildNanos, Date time, double interval)
{
    PercentByIdentity result;
    if (!(interval > 0) || readings.empty())
        return result;
    const double cap = std::max(processors, 1) * 100.0;
    for (const auto& reading : readings) {
        if (!reading.childNanos)
            continue;
        const auto identity = reading.key();
        const auto previous = previousChildNanos.find(identity);
        std::uint64_t before = 0;
        if (previous != previousChildNanos.end())
            before = previous->second;
        else if (!startedWithin(reading, time, interval))
            continue;
        if (before >= *reading.childNanos)
            continue;
        const std::uint64_t growth = *reading.childNanos - before;
        const std::uint64_t counted = valueOr(endedChildNanos, identity, std::uint64_t(0));
        if (counted >= growth)
            continue;
        const double percent = double(growth - counted) / (interval * nanosPerSecond) * 100;
        // Dropped, not clamped: a share above the machine's capacity is a miscount.
        if (percent <= cap)
            result.emplace(identity, percent);
    }
    return result;
}

ProcessUsageSnapshot snapshot(const std::vector<ProcessReading>& readings, const NanosByIdentity& previousCPUNanos,
    const NanosByIdentity& estimates, std::optional<Date> estimatedAt, std::optional<double> totalCPU, Date time,
    const PercentByIdentity& childCPU, double interval, const PercentByUnit& unitCPU,
    const std::vector<EndedUnit>& endedUnits, UnitTrails* trails)
{
    ReadingPointersByPid byPid;
    byPid.reserve(readings.size());
    for (const auto& reading : readings)
        byPid.try_emplace(reading.pid, &reading);

    std::unordered_map<std::string, std::vector<const ProcessReading*>> groups;
    std::vector<std::string> groupOrder;
    std::int64_t readable = 0;
    PassGroups grouping(byPid);
    UnitUse units(unitCPU, trails != nullptr);
    for (const auto& reading : readings) {
        if (!reading.isReadable())
            continue;
        ++readable;
        auto [group, created] = groups.try_emplace(grouping.groupName(reading.pid));
        if (created)
            groupOrder.push_back(group->first);
        group->second.push_back(&reading);
        units.see(group->first, reading);
    }

    const auto reaped = units.withoutDetached(
        childCPU, byPid, Pass { previousCPUNanos, estimates, childCPU, time, interval }, endedUnits);
    if (trails)
        units.trails(byPid, *trails);
    const Pass pass { previousCPUNanos, estimates, reaped ? *reaped : childCPU, time, interval };
    ProcessUsageSnapshot result;
    result.time = time;
    result.estimatedAt = estimatedAt;
    double cpuSum = 0;
    for (const auto& group : groupOrder)
        result.apps.push_back(appUsage(group, groups.at(group), pass, units, cpuSum));
    // What ended units used is their applications', with or without processes left.
    for (const auto& ended : endedUnits) {
        const double cpu = finiteOrZero(std::max(ended.cpu, 0.0));
        auto app = std::find_if(result.apps.begin(), result.apps.end(),
            [&](const AppUsage& usage) { return usage.name == ended.trail.group; });
        if (app == result.apps.end())
            app = result.apps.insert(result.apps.end(), AppUsage { .name = ended.trail.group });
        app->cpu += cpu;
        cpuSum += cpu;
    }
    std::stable_sort(result.apps.begin(), result.apps.end(),
        [](const AppUsage& a, const AppUsage& b) { return a.memory() > b.memory(); });

    // The machine's total, read between the same two reads, bounds what its processes used: a sum
    // above it is a miscount (a process's ticks counted at both edges of the interval, time of a
    // reaped child counted again), taken out of every application in proportion.
    if (totalCPU && std::isfinite(*totalCPU) && *totalCPU >= 0 && cpuSum > *totalCPU)
        scaleCPU(result.apps, *totalCPU / cpuSum, cpuSum);
    const double rest = totalCPU ? *totalCPU - cpuSum : 0;
    result.unattributedCPU = rest >= 0 ? finiteOrZero(rest) : 0;
    result.readable = readable;
    result.total = std::int64_t(readings.size());
    result.fromHelper = std::any_of(
        readings.begin(), readings.end(), [](const ProcessReading& reading) { return reading.footprint.has_value(); });
    return result;
}

} // namespace tallyvane::ProcessAttribution
