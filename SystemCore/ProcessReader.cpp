#include "SystemCore/ProcessReader.h"

#include <algorithm>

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

std::vector<ProcessReading> ProcessReader::read()
{
    std::lock_guard lock(m_mutex);
    const auto table = m_source.table();
    if (table.empty())
        return {};
    const auto now = m_clock.now();
    std::optional<HelperSnapshot> snapshot;
    if (const auto file = m_source.helperSnapshotFile())
        snapshot = HelperSnapshots::decode(*file, now);
    if (!snapshot)
        snapshot = m_local.readProcesses(table, now);
    m_lastSnapshot = std::move(snapshot);
    const auto rows = HelperSnapshots::index(*m_lastSnapshot);

    std::unordered_set<std::string> seen;
    seen.reserve(table.size());
    std::vector<ProcessReading> readings;
    readings.reserve(table.size() + m_exited.size());
    m_old.clear();
    for (const auto& entry : table) {
        if (auto reading = makeReading(entry, seen, rows)) {
            if (entry.uid != m_uid || age(now, entry.start) >= kYoungAge)
                m_old.insert(entry.pid);
            readings.push_back(std::move(*reading));
        }
    }
    retireExited(seen, m_clock.now());

    std::unordered_set<std::int32_t> parents;
    for (const auto& reading : readings) {
        if (reading.childNanos)
            parents.insert(reading.pid);
    }
    for (const auto& gone : m_exited) {
        if (parents.contains(gone.ppid))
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
        readings.push_back(std::move(reading));
    }
    m_exited.clear();
    std::erase_if(m_known, [&](const auto& item) { return !seen.contains(item.first); });
    return readings;
}

std::optional<ProcessReading> ProcessReader::makeReading(
    const ProcessEntry& entry, std::unordered_set<std::string>& seen, const HelperSnapshots::RowIndex& rows)
{
    if (entry.pid < 1)
        return std::nullopt;
    const auto identity = entry.identity();
    seen.insert(identity);
    const auto& about = known(entry, identity);
    ProcessReading reading;
    reading.pid = entry.pid;
    reading.ppid = entry.ppid;
    reading.name = entry.name;
    reading.path = about.path;
    reading.label = about.label;
    reading.start = entry.start;
    reading.cgroup = about.cgroup;
    reading.sandboxApp = about.sandboxApp;
    reading.script = about.script;
    const bool ownFigures = entry.cpuNanos && entry.resident;
    if (ownFigures) {
        reading.cpuNanos = entry.cpuNanos;
        reading.resident = entry.resident;
    }
    if (const auto row = rows.find(identity); row != rows.end())
        HelperSnapshots::overlay(reading, *row->second, ownFigures);
    return reading;
}

const ProcessReader::Known& ProcessReader::known(const ProcessEntry& entry, const std::string& identity)
{
    if (const auto found = m_known.find(identity); found != m_known.end())
        return found->second;
    Known about;
    about.path = m_source.executablePath(entry.pid);
    const auto executable = ProcessAttribution::executableName(entry.name, about.path);
    // Only an interpreter's or a shell's arguments are read, and they are dropped once the label
    // and the script are taken from them.
    std::vector<std::string> arguments;
    if (ProcessAttribution::runsScripts(executable))
        arguments = m_source.arguments(entry.pid).value_or(std::vector<std::string> {});
    about.label = ProcessAttribution::commandLabel(entry.name, about.path, arguments);
    about.script = ProcessAttribution::scriptPath(arguments);
    about.cgroup = m_source.cgroup(entry.pid);
    about.sandboxApp = m_source.sandboxApp(entry.pid, about.path);
    return m_known.insert_or_assign(identity, std::move(about)).first->second;
}

std::optional<std::string> ProcessReader::path(std::int32_t pid, const std::string& identity)
{
    if (const auto found = m_known.find(identity); found != m_known.end())
        return found->second.path;
    return m_source.executablePath(pid);
}

std::optional<ProcessReader::HelperSnapshot> ProcessReader::lastSnapshot()
{
    std::lock_guard lock(m_mutex);
    return m_lastSnapshot;
}

double ProcessReader::trackYoung(Date now)
{
    std::lock_guard lock(m_mutex);
    std::uint64_t sum = 0;
    std::unordered_set<std::string> seen;
    // m_old is rebuilt by every read: between reads a pid that a new process took over is
    // still taken for the old one, and its process is seen by the next read.
    for (const auto pid : m_source.pids()) {
        // Only processes never seen before, or watched ones, are read: a steady table costs
        // one directory listing.
        if (pid < 1 || m_old.contains(pid))
            continue;
        const auto entry = m_source.entry(pid, false);
        if (!entry)
            continue;
        const auto identity = entry->identity();
        auto watched = m_young.find(identity);
        if (entry->uid != m_uid || (watched == m_young.end() && age(now, entry->start) >= kYoungAge)) {
            m_old.insert(pid);
            continue;
        }
        seen.insert(identity);
        if (!entry->cpuNanos)
            continue;
        const auto cpu = *entry->cpuNanos;
        if (watched == m_young.end()) {
            m_young.emplace(identity, Young { pid, entry->ppid, entry->name, path(pid, identity), entry->start, cpu });
            sum += cpu;
        } else {
            sum += cpu > watched->second.cpu ? cpu - watched->second.cpu : 0;
            watched->second.cpu = cpu;
        }
    }
    retireExited(seen, now);
    const double elapsed = m_lastTrack ? (now - *m_lastTrack).count() : 1.0;
    m_lastTrack = now;
    return elapsed > 0 ? double(sum) / (elapsed * 1e9) * 100 : 0;
}

void ProcessReader::retireExited(const std::unordered_set<std::string>& seen, Date now)
{
    for (auto it = m_young.begin(); it != m_young.end();) {
        if (!seen.contains(it->first)) {
            m_exited.push_back(std::move(it->second));
            it = m_young.erase(it);
        } else if (age(now, it->second.start) >= kRetireAge) {
            m_old.insert(it->second.pid);
            it = m_young.erase(it);
        } else {
            ++it;
        }
    }
    while (m_exited.size() > kMaxExited)
        m_exited.pop_front();
}

std::unordered_map<std::string, std::uint64_t> ProcessReader::estimateMemory(
    const std::vector<ProcessReading>& readings, ProcessTableSource& source)
{
    std::unordered_map<std::string, std::uint64_t> estimates;
    for (const auto& reading : readings) {
        if (!reading.resident)
            continue;
        const auto identity = reading.identity();
        std::uint64_t swapped = 0;
        // A process that is gone, or whose pid now belongs to another, adds nothing.
        if (const auto entry = source.entry(reading.pid, true); entry && entry->identity() == identity)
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
