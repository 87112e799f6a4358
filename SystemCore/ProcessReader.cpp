#include "SystemCore/ProcessReader.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "MeterCore/ProcessAttribution.h"

namespace tallyvane {

namespace {

double age(Date now, Date start)
{
    return (now - start).count();
}

} // namespace

ProcessReader::ProcessReader(
    ProcessTableSource& source, const Clock& clock, LocalProcessCollector::CommandRunner runner)
    : m_source(source)
    , m_clock(clock)
    , m_uid(source.userId())
    , m_local(m_uid, std::move(runner))
{
}

std::optional<HelperSnapshot> ProcessReader::loadHelperSnapshot(Date now)
{
    const auto file = m_source.helperSnapshotFile();
    return file ? HelperSnapshots::decode(*file, now) : std::nullopt;
}

std::vector<ProcessReading> ProcessReader::read(std::vector<ProcessReading> storage)
{
    std::lock_guard lock(m_mutex);
    auto table = m_source.table();
    if (table.empty())
        return {};
    const auto now = m_clock.now();
    m_unitsBeforeRead = std::exchange(m_unitsSeen, {});
    auto snapshot = loadHelperSnapshot(now);
    const bool builtIn = !snapshot;
    if (builtIn) {
        // The former snapshot's rows lend their room.
        snapshot = m_local.readProcesses(table, now, m_lastSnapshot ? std::move(*m_lastSnapshot) : HelperSnapshot {});
    }
    m_lastSnapshot = std::move(snapshot);
    Rows rows { *m_lastSnapshot, builtIn, 0, std::nullopt };

    std::unordered_set<ProcessKey> seen;
    seen.reserve(table.size());
    // Only the list the last read returned holds readings made from what is kept now.
    Former former { std::move(storage), 0 };
    if (former.list.data() != m_lastList || former.list.size() != m_lastListSize)
        former.list.clear();
    std::vector<ProcessReading> readings;
    readings.swap(m_spare);
    readings.clear();
    readings.reserve(table.size() + m_exited.size());
    m_old.clear();
    m_listedNewest.reset();
    for (auto& entry : table) {
        if (entry.pid < 1)
            continue;
        const bool young = entry.uid == m_uid && age(now, entry.start) < kYoungAge;
        if (!young)
            m_old.insert(entry.pid);
        readings.push_back(makeReading(entry, seen, rows, former, young));
    }
    takeParentsCgroupWhereGone(readings);
    // The former list's own block is kept for the next read's list.
    former.list.clear();
    m_spare = std::move(former.list);
    retireExited(
        [&seen](const std::string&, const Watched& watched) {
            return seen.contains(ProcessReading::keyOf(watched.young.pid, watched.young.start));
        },
        m_clock.now());

    // Its buckets outlive the read.
    auto& parents = m_reapers;
    parents.clear();
    for (const auto& reading : readings) {
        if (reading.childNanos)
            parents.insert(reading.pid);
    }
    // A watched process that ended is counted by the process that reaped it: its parent, or, when
    // the parent ended too, the nearest ancestor still running, which then reaped them both.
    std::unordered_map<std::int32_t, std::int32_t> endedParents;
    for (const auto& gone : m_exited)
        endedParents.emplace(gone.pid, gone.ppid);
    for (const auto& gone : m_exited) {
        if (ProcessAttribution::reaperOf(
                gone.ppid, endedParents, [&](std::int32_t pid) { return parents.contains(pid); }))
            continue;
        ProcessReading reading;
        reading.pid = gone.pid;
        reading.ppid = gone.ppid;
        reading.name = gone.name;
        reading.path = gone.path;
        reading.label = ProcessAttribution::commandLabel(gone.name, gone.path, {});
        reading.start = gone.start;
        reading.cpuNanos = gone.cpu;
        reading.resident = 0;
        reading.ended = true;
        readings.push_back(std::move(reading));
    }
    m_exited.clear();
    std::erase_if(m_known, [&](const auto& item) { return !seen.contains(item.first); });
    m_lastList = readings.data();
    m_lastListSize = readings.size();
    return readings;
}

const HelperRow* ProcessReader::Rows::find(ProcessKey key, bool firstOfKey)
{
    // The built-in snapshot has a row per table entry with figures, in the table's order: the next
    // row is this entry's or none is. A key met twice takes the first row of it, as the index does.
    if (inOrder) {
        const auto& list = snapshot.processes;
        // Entries of pid 0 have rows but ask for none.
        while (next < list.size() && list[next].pid < 1)
            ++next;
        const HelperRow* own = nullptr;
        if (next < list.size() && ProcessKey { list[next].pid, list[next].start } == key)
            own = &list[next++];
        if (firstOfKey)
            return own;
    }
    if (!index)
        index = HelperSnapshots::index(snapshot);
    const auto row = index->find(key);
    return row != index->end() ? row->second : nullptr;
}

ProcessReading* ProcessReader::Former::find(ProcessKey key)
{
    // Both lists follow the table's order (the kernel lists by pid), so the former reading of a
    // process is at or after the last one taken; ended ones trail the list and never match.
    for (; next < list.size(); ++next) {
        auto& reading = list[next];
        if (reading.pid > key.pid)
            return nullptr;
        if (reading.key() == key && !reading.ended)
            return &list[next++];
    }
    return nullptr;
}

// A process that ended between the table's read and its cgroup's has none. It was where its parent
// is (a child starts in its parent's cgroup, and the table was read while it lived), so it takes the
// parent's: inside an application's unit it is then counted with the unit, not once more beside it.
// A parent that ended too is passed for its own parent; once pids wrapped, it may come later in the
// table than its child.
void ProcessReader::takeParentsCgroupWhereGone(std::vector<ProcessReading>& readings)
{
    if (std::none_of(readings.begin(), readings.end(), [](const auto& reading) { return !reading.cgroup; }))
        return;
    std::unordered_map<std::int32_t, std::size_t> byPid;
    byPid.reserve(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i)
        byPid.emplace(readings[i].pid, i);
    for (auto& reading : readings) {
        if (reading.cgroup || m_source.cgroup(reading.pid))
            continue;
        const ProcessReading* from = &reading;
        // A loop of pids (a reused pid) ends the walk as leaving the table does.
        for (std::size_t step = 0; step < readings.size() && !from->cgroup; ++step) {
            const auto parent = byPid.find(from->ppid);
            if (parent == byPid.end())
                break;
            from = &readings[parent->second];
        }
        reading.cgroup = from->cgroup;
        reading.unit = from->unit;
    }
}

ProcessReading ProcessReader::makeReading(
    ProcessEntry& entry, std::unordered_set<ProcessKey>& seen, Rows& rows, Former& former, bool young)
{
    const auto key = ProcessReading::keyOf(entry.pid, entry.start);
    const bool firstOfKey = seen.insert(key).second;
    ProcessReading reading;
    if (auto* kept = firstOfKey ? former.find(key) : nullptr) {
        // The same process: what the reader keeps for its life (path, label, cgroup and unit,
        // sandbox, script) is already in it; only the figures are laid anew.
        reading = std::move(*kept);
        reading.footprint.reset();
        reading.cpuPercent.reset();
        reading.childNanos.reset();
        reading.cpuNanos.reset();
        reading.resident.reset();
    } else {
        const auto& about = known(entry, key);
        reading.pid = entry.pid;
        reading.name = about.name;
        reading.path = about.path;
        reading.label = about.label;
        reading.cgroup = about.cgroup;
        reading.unit = about.unit;
        reading.sandboxApp = about.sandboxApp;
        reading.script = about.script;
    }
    if (young && !reading.unit)
        moveIntoUnit(reading, key);
    reading.ppid = entry.ppid;
    reading.start = entry.start; // the same whole second, yet a source may tell it finer
    const bool ownFigures = entry.cpuNanos && entry.resident;
    if (ownFigures) {
        reading.cpuNanos = entry.cpuNanos;
        reading.resident = entry.resident;
    }
    if (const auto* row = rows.find(key, firstOfKey))
        HelperSnapshots::overlay(reading, *row, ownFigures);
    return reading;
}

void ProcessReader::moveIntoUnit(ProcessReading& reading, ProcessKey key)
{
    // A launcher moves the process it started into the application's unit after the fork, and a
    // process may be read in between: until it is old, one outside every unit is looked at again.
    auto cgroup = m_source.cgroup(reading.pid);
    if (!cgroup || cgroup == reading.cgroup)
        return;
    const auto unit = ProcessAttribution::applicationUnit(*cgroup);
    reading.unit = unit ? std::optional(std::string(*unit)) : std::nullopt;
    reading.cgroup = std::move(cgroup);
    if (const auto found = m_known.find(key); found != m_known.end()) {
        found->second.cgroup = reading.cgroup;
        found->second.unit = reading.unit;
    }
}

const ProcessReader::Known& ProcessReader::known(const ProcessEntry& entry, ProcessKey key)
{
    if (const auto found = m_known.find(key); found != m_known.end())
        return found->second;
    Known about;
    about.path = m_source.executablePath(entry.pid);
    auto naming = ProcessAttribution::naming(
        entry.name, about.path, [&] { return m_source.arguments(entry.pid).value_or(std::vector<std::string> {}); });
    about.name = std::move(naming.name);
    about.label = std::move(naming.label);
    about.script = std::move(naming.script);
    about.cgroup = m_source.cgroup(entry.pid);
    if (about.cgroup)
        if (const auto unit = ProcessAttribution::applicationUnit(*about.cgroup))
            about.unit = std::string(*unit);
    about.sandboxApp = m_source.sandboxApp(entry.pid, about.path);
    return m_known.insert_or_assign(key, std::move(about)).first->second;
}

std::optional<std::string> ProcessReader::path(std::int32_t pid, ProcessKey key)
{
    if (const auto found = m_known.find(key); found != m_known.end())
        return found->second.path;
    return m_source.executablePath(pid);
}

std::optional<ProcessReader::HelperSnapshot> ProcessReader::lastSnapshot()
{
    std::lock_guard lock(m_mutex);
    return m_lastSnapshot;
}

UnitsBetweenReads ProcessReader::unitsBeforeLastRead()
{
    std::lock_guard lock(m_mutex);
    return m_unitsBeforeRead;
}

void ProcessReader::noteUnit(const ProcessEntry& entry)
{
    const auto cgroup = m_source.cgroup(entry.pid);
    const auto found = cgroup ? ProcessAttribution::applicationUnit(*cgroup) : std::nullopt;
    if (!found)
        return;
    const std::string unit(*found);
    const auto folder = folderOf(unit);
    if (!m_unitsSeen.folders.contains(folder)) {
        if (auto read = m_source.cgroupCPU(folder)) {
            for (auto& [name, nanos] : read->children) {
                read->nanos -= std::min(nanos, read->nanos);
                nanos = 0;
            }
            m_unitsSeen.folders.emplace(folder, std::move(*read));
        }
    }
    m_unitsSeen.parents[unit].insert_or_assign(entry.pid, entry.ppid);
}

void ProcessReader::watch(const ProcessEntry& entry, const std::string& identity, Date now, std::uint64_t& sum)
{
    Watched watched;
    auto executable = path(entry.pid, ProcessReading::keyOf(entry.pid, entry.start));
    auto name = ProcessAttribution::wholeName(entry.name, executable, {});
    // At 0: all it used so far is new to the first look.
    watched.young = Young { entry.pid, entry.ppid, std::move(name), std::move(executable), entry.start, 0 };
    watched.seenPass = m_trackPasses;
    auto& kept = m_young.insert_or_assign(identity, std::move(watched)).first->second;
    m_youngByPid.insert_or_assign(entry.pid, identity);
    noteUnit(entry);
    look(kept, entry.cpuNanos.value_or(0), now, sum);
}

bool ProcessReader::credited(const Young& young) const
{
    return m_reapers.contains(young.ppid);
}

void ProcessReader::look(Watched& watched, std::uint64_t cpu, Date now, std::uint64_t& sum)
{
    const std::uint64_t grown = cpu > watched.young.cpu ? cpu - watched.young.cpu : 0;
    const bool throughParent = credited(watched.young);
    if (!throughParent)
        sum += grown;
    watched.young.cpu = cpu;
    watched.credited = throughParent;
    watched.idleLooks = grown > 0 ? 0 : watched.idleLooks + 1;
    std::uint64_t gap = kMaxPassesBetweenLooks;
    if (!throughParent && watched.idleLooks < 2)
        gap = 1;
    else if (!throughParent)
        gap = std::min<std::uint64_t>(std::uint64_t(1) << std::min(watched.idleLooks - 1, 16), kMaxPassesBetweenLooks);
    // Spread over the second half of the gap by pid, so a burst of processes started together is
    // not looked at all in the same pass.
    watched.nextLook = m_trackPasses + gap - (gap > 1 ? std::uint64_t(watched.young.pid) % (gap / 2) : 0);
    watched.lookedAt = now;
}

bool ProcessReader::restsThisPass(const Watched& watched, Date now) const
{
    // One whose parent a read no longer found counting reaped children is the watch's alone again.
    if (watched.credited && !credited(watched.young))
        return false;
    const double sinceLook = age(now, watched.lookedAt);
    return m_trackPasses < watched.nextLook && sinceLook >= 0 && sinceLook < kMaxSecondsBetweenLooks;
}

double ProcessReader::trackYoung(Date now)
{
    std::lock_guard lock(m_mutex);
    ++m_trackPasses;
    std::uint64_t sum = 0;
    // Listing the table is most of a pass's cost; while the kernel hands out no pid, nothing new
    // can be in it; while it hands out rising pids, only those above the last listing's newest are
    // new, and the rest of the table need not be listed again.
    const auto newest = m_source.newestPid();
    if (newest && newest == m_listedNewest) {
        trackWatched(now, sum);
    } else if (newest && m_listedNewest && *newest > *m_listedNewest) {
        trackWatched(now, sum);
        trackStarted(m_source.pidsBetween(*m_listedNewest, *newest), now, sum);
        m_listedNewest = newest;
    } else {
        trackListed(now, sum);
        m_listedNewest = newest;
    }
    retireExited([this](const std::string&, const Watched& watched) { return watched.seenPass == m_trackPasses; }, now);
    const double elapsed = m_lastTrack ? (now - *m_lastTrack).count() : 1.0;
    m_lastTrack = now;
    return elapsed > 0 ? double(sum) / (elapsed * 1e9) * 100 : 0;
}

bool ProcessReader::nothingToTrack(Date now)
{
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_young.empty() || !m_listedNewest || m_source.newestPid() != m_listedNewest)
        return false;
    // The next pass measures its processes' CPU over the time since this one.
    m_lastTrack = now;
    return true;
}

void ProcessReader::trackListed(Date now, std::uint64_t& sum)
{
    // m_old is rebuilt by every read: between reads a pid that a new process took over is
    // still taken for the old one, and its process is seen by the next read.
    for (const auto pid : m_source.pids()) {
        // Only processes never seen before, or watched ones, are read: a steady table costs
        // one directory listing.
        if (pid < 1 || m_old.contains(pid))
            continue;
        const auto byPid = m_youngByPid.find(pid);
        if (byPid == m_youngByPid.end()) {
            considerNew(pid, now, sum);
            continue;
        }
        Watched& watched = m_young.at(byPid->second);
        watched.seenPass = m_trackPasses;
        if (restsThisPass(watched, now))
            continue;
        // A watched process needs its times alone; its user was checked when watching began.
        const auto entry = m_source.times(pid);
        if (!entry)
            continue;
        if (entry->identity() != byPid->second) {
            // Another process took the pid over: the watched one is gone.
            watched.seenPass = 0;
            considerNew(pid, now, sum);
            continue;
        }
        if (entry->cpuNanos)
            look(watched, *entry->cpuNanos, now, sum);
    }
}

void ProcessReader::trackStarted(const std::vector<std::int32_t>& started, Date now, std::uint64_t& sum)
{
    // Pids that rose past the last listing are new unless a pass since has met them already.
    for (const auto pid : started) {
        if (pid >= 1 && !m_old.contains(pid) && !m_youngByPid.contains(pid))
            considerNew(pid, now, sum);
    }
}

void ProcessReader::considerNew(std::int32_t pid, Date now, std::uint64_t& sum)
{
    const auto entry = m_source.entry(pid, false);
    if (!entry)
        return;
    if (entry->uid != m_uid || age(now, entry->start) >= kYoungAge) {
        m_old.insert(pid);
        return;
    }
    if (!entry->cpuNanos)
        return;
    watch(*entry, entry->identity(), now, sum);
}

void ProcessReader::trackWatched(Date now, std::uint64_t& sum)
{
    // A resting process counts as still running until its next look; one that cannot be read,
    // or whose pid another process holds, has ended.
    for (auto& [identity, watched] : m_young) {
        if (restsThisPass(watched, now)) {
            watched.seenPass = m_trackPasses;
            continue;
        }
        const auto entry = m_source.times(watched.young.pid);
        if (!entry || entry->identity() != identity)
            continue;
        watched.seenPass = m_trackPasses;
        if (entry->cpuNanos)
            look(watched, *entry->cpuNanos, now, sum);
    }
}

template <class IsSeen> void ProcessReader::retireExited(IsSeen&& isSeen, Date now)
{
    for (auto it = m_young.begin(); it != m_young.end();) {
        const auto& young = it->second.young;
        const bool gone = !isSeen(it->first, it->second);
        const bool old = !gone && age(now, young.start) >= kRetireAge;
        if (!gone && !old) {
            ++it;
            continue;
        }
        if (const auto byPid = m_youngByPid.find(young.pid); byPid != m_youngByPid.end() && byPid->second == it->first)
            m_youngByPid.erase(byPid);
        if (gone)
            m_exited.push_back(std::move(it->second.young));
        else
            m_old.insert(young.pid);
        it = m_young.erase(it);
    }
    while (m_exited.size() > kMaxExited)
        m_exited.pop_front();
}

std::unordered_map<ProcessKey, std::uint64_t> ProcessReader::estimateMemory(
    const std::vector<ProcessReading>& readings, ProcessTableSource& source)
{
    std::unordered_map<ProcessKey, std::uint64_t> estimates;
    for (const auto& reading : readings) {
        if (!reading.resident)
            continue;
        const auto identity = reading.key();
        std::uint64_t swapped = 0;
        // A process that is gone, or whose pid now belongs to another, adds nothing.
        if (const auto entry = source.entry(reading.pid, true);
            entry && ProcessReading::keyOf(entry->pid, entry->start) == identity)
            swapped = entry->swapped.value_or(0);
        estimates.insert_or_assign(identity, *reading.resident + swapped);
    }
    return estimates;
}

std::size_t ProcessReader::youngCount()
{
    std::lock_guard lock(m_mutex);
    return m_young.size();
}

std::vector<ProcessReader::Young> ProcessReader::exited()
{
    std::lock_guard lock(m_mutex);
    return { m_exited.begin(), m_exited.end() };
}

} // namespace tallyvane
