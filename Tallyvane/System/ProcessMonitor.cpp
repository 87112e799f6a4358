#include "Tallyvane/System/ProcessMonitor.h"

#include <mutex>
#include <optional>
#include <unordered_set>

#include "MeterCore/AppFiles.h"
#include "MeterCore/CPUCounters.h"
#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/StoredFile.h"
#include "SystemCore/MachineSource.h"
#include "SystemCore/ProcessReader.h"
#include "SystemCore/ProcessTableSource.h"
#include "SystemCore/UnitCPU.h"
#include "Tallyvane/Model/CoalescingWriter.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/SamplingThread.h"

namespace tallyvane {

namespace {

constexpr const char* kBuiltInHelper = "built-in";
constexpr double kYoungBusyPercent = 10;

} // namespace

// What the workers share with the monitor: the reader and the sources it reads.
struct ProcessMonitor::Hold {
    std::shared_ptr<ProcessTableSource> table;
    std::shared_ptr<MachineSource> ticks;
    ProcessReader reader;

    Hold(std::shared_ptr<ProcessTableSource> source, std::shared_ptr<MachineSource> hostTicks, const Clock& clock)
        : table(std::move(source))
        , ticks(std::move(hostTicks))
        , reader(*table, clock)
    {
    }
};

// One read, as the worker hands it back.
struct ProcessMonitor::Pass {
    std::vector<ProcessReading> readings;
    Date readAt; // when the table was read
    // The cgroups that hold the readings' application units, and those that held units before.
    UnitFolders unitFolders;
    UnitsBetweenReads unitsBetween; // met by the watch since the read before
    std::optional<HelperSnapshot> helper;
    std::optional<CPUCounters::Ticks> ticks;
};

// What the loop carries from one cycle to the next; fresh with every start.
struct ProcessMonitor::Cycle {
    std::optional<Date> lastRead;
    std::optional<Date> lastHelperTime;
    ProcessAttribution::NanosByIdentity previousCPU;
    ProcessAttribution::NanosByIdentity previousChild;
    ProcessAttribution::PercentByIdentity childCPU;
    // Every process of the previous read with the CPU time counted for it so far: its own and
    // that of the children it had reaped. When it ends, that much of what its reaper's count of
    // reaped children grows by was counted already.
    struct Counted {
        std::int32_t pid = 0;
        std::int32_t ppid = 0;
        std::uint64_t nanos = 0;
    };
    std::unordered_map<ProcessKey, Counted> previousParents;
    std::optional<CPUCounters::Ticks> previousTicks;
    UnitCPU units;
    // The last pass's readings as read: the next read takes them over with their room. Handed
    // between the threads: a read that comes before the list is back reads into a new one.
    struct Spare {
        std::mutex mutex;
        std::vector<ProcessReading> list;
        std::vector<ProcessReading> take()
        {
            const std::lock_guard lock(mutex);
            return std::move(list);
        }
        void give(std::vector<ProcessReading> readings)
        {
            const std::lock_guard lock(mutex);
            list = std::move(readings);
        }
    };
    std::shared_ptr<Spare> spareReadings = std::make_shared<Spare>();
    // Each pass's tables, cleared and refilled: their buckets outlive the pass. The ones that
    // become the previous pass's trade places with those at the end of the cycle.
    ProcessAttribution::NanosByIdentity cpuNow;
    std::unordered_map<ProcessKey, Counted> parentsNow;
    ProcessAttribution::NanosByIdentity childNow;
    std::unordered_map<std::int32_t, ProcessKey> parents;
    std::unordered_set<ProcessKey> alive;
    std::unordered_map<ProcessKey, Counted> ended;
    std::unordered_map<std::int32_t, std::int32_t> endedParents;
    ProcessAttribution::NanosByIdentity exitedChildren;

    // The CPU time of each process read, and what is counted for each living one.
    void countPass(const Pass& pass)
    {
        cpuNow.clear();
        parentsNow.clear();
        cpuNow.reserve(pass.readings.size());
        parentsNow.reserve(pass.readings.size());
        for (const ProcessReading& reading : pass.readings) {
            if (!reading.cpuNanos)
                continue;
            const ProcessKey identity = reading.key();
            cpuNow.emplace(identity, *reading.cpuNanos);
            if (!reading.ended)
                parentsNow.emplace(identity,
                    Counted { reading.pid, reading.ppid, *reading.cpuNanos + reading.childNanos.value_or(0) });
        }
    }

    // The pass's tables become the previous pass's.
    void endPass()
    {
        std::swap(previousCPU, cpuNow);
        std::swap(previousParents, parentsNow);
    }

    // Step 5 of a cycle: the CPU of children reaped since the previous helper snapshot.
    void updateChildCPU(const Pass& pass, int processors)
    {
        if (!pass.helper) {
            childCPU.clear();
            lastHelperTime.reset();
            return;
        }
        if (lastHelperTime == pass.helper->time)
            return;
        childNow.clear();
        parents.clear();
        alive.clear();
        alive.reserve(pass.readings.size());
        for (const ProcessReading& reading : pass.readings) {
            if (reading.ended)
                continue;
            const ProcessKey identity = reading.key();
            alive.insert(identity);
            if (reading.childNanos) {
                childNow.emplace(identity, *reading.childNanos);
                parents.emplace(reading.pid, identity);
            }
        }
        // What is counted for each process that ended since the previous read: as that read saw
        // it, or as the young-process watch last saw it, which its own reading counts now.
        ended.clear();
        for (const auto& [identity, counted] : previousParents) {
            if (!alive.contains(identity))
                ended.emplace(identity, counted);
        }
        for (const ProcessReading& reading : pass.readings) {
            if (reading.ended && reading.cpuNanos)
                ended.insert_or_assign(reading.key(), Counted { reading.pid, reading.ppid, *reading.cpuNanos });
        }
        // Each is in the count of reaped children of its parent, or, when that ended too, of the
        // nearest living ancestor that reaped the parent.
        endedParents.clear();
        for (const auto& [identity, counted] : ended)
            endedParents.emplace(counted.pid, counted.ppid);
        exitedChildren.clear();
        for (const auto& [identity, counted] : ended) {
            const auto reaper = ProcessAttribution::reaperOf(
                counted.ppid, endedParents, [&](std::int32_t pid) { return parents.contains(pid); });
            if (reaper)
                exitedChildren[parents.at(*reaper)] += counted.nanos;
        }
        const double interval = lastHelperTime ? (pass.helper->time - *lastHelperTime).count() : 0;
        ProcessAttribution::chargeReapers(exitedChildren, pass.readings, previousChild, pass.helper->time, interval);
        if (lastHelperTime)
            childCPU = ProcessAttribution::cpuPercents(
                pass.readings, previousChild, processors, exitedChildren, pass.helper->time, interval);
        lastHelperTime = pass.helper->time;
        std::swap(previousChild, childNow);
    }
};

// The young-process watch: every second, or every quarter second while the young processes keep
// a tenth of a core busy (those whose parent counts reaped children left out: that count brings
// their time whole to the next read, so a churn of them keeps whole seconds), on the sampling
// thread: a pass on an idle machine is one read of the newest pid, and none of them wakes the main
// thread. The reader's lock orders the passes with the reads. One quiet quarter is no sign that
// they rest (a process waiting on its disk or a pipe for a moment): the quick steps last a second
// past the last busy pass, so a burst's processes are seen up to their last quarter second.
struct ProcessMonitor::Watch {
    std::shared_ptr<Hold> hold;
    const LoopClock& clock;
    SamplingThread& thread; // outlives the job: the monitor ends the watch before it lets the thread go
    std::stop_token stop;
    std::optional<Date> quickUntil;

    static void schedule(const std::shared_ptr<Watch>& watch, Seconds step)
    {
        watch->thread.startAfter(
            step, watch->stop, [watch] { watch->pass(watch); }, step);
    }

    void pass(const std::shared_ptr<Watch>& self)
    {
        const Date at = clock.now();
        if (!hold->reader.nothingToTrack(at)) {
            try {
                if (const double youngCPU = hold->reader.trackYoung(at); youngCPU >= kYoungBusyPercent)
                    quickUntil = at + Seconds(1);
            } catch (const std::exception&) {
                // The next pass lists afresh.
            }
        }
        schedule(self, Seconds(quickUntil && at < *quickUntil ? 0.25 : 1));
    }
};

ProcessMonitor::ProcessMonitor(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_hold(std::make_shared<Hold>(m_services.table, m_services.ticks, m_services.clock))
    , m_lastSave(m_services.clock.now())
    , m_writer(std::make_unique<CoalescingWriter>("tv-process-save"))
    , m_sampling(SamplingThread::shared(m_services.clock))
{
    if (!m_services.archiveFile)
        return;
    m_loading = BackgroundLoad<ProcessUsageArchive>([file = *m_services.archiveFile, now = m_services.clock.now()] {
        return StoredFile::load<ProcessUsageArchive>(file, kMaxArchiveBytes, now);
    });
}

void ProcessMonitor::awaitArchive() const
{
    m_loading.takeInto(m_archive);
}

const ProcessUsageArchive& ProcessMonitor::archive() const
{
    awaitArchive();
    return m_archive;
}

ProcessMonitor::~ProcessMonitor()
{
    // The loops hold the monitor only through their guards; ending them first keeps the order plain.
    m_reads.cancel();
    m_estimateTask.cancel();
    endWatch();
}

void ProcessMonitor::start(TotalCPU totalCPU)
{
    if (m_reads.held())
        return;
    m_totalCPU = std::move(totalCPU);
    startSampling();
    m_watchStop = std::stop_source();
    Watch::schedule(
        std::make_shared<Watch>(Watch { m_hold, m_services.clock, *m_sampling, m_watchStop.get_token(), {} }),
        Seconds(1));
}

void ProcessMonitor::stop()
{
    m_reads.cancel();
    endWatch();
    // A save before the stored archive is taken in would wait for its decoding, at the program's
    // start on the main thread: it is made at the first publish or the next flush instead.
    if (m_loading.pending())
        m_saveOnceLoaded = true;
    else
        saveArchive();
}

void ProcessMonitor::endWatch()
{
    m_sampling->end(m_watchStop);
}

void ProcessMonitor::clearHistory()
{
    awaitArchive(); // a read still on its way would bring the history back
    m_archive = {};
    m_live.clear();
    m_latest.reset();
    saveArchive();
    emit changed();
}

void ProcessMonitor::saveArchive()
{
    m_saveOnceLoaded = false;
    m_lastSave = m_services.clock.now();
    if (!m_services.archiveFile)
        return;
    awaitArchive();
    auto copy = std::make_shared<const ProcessUsageArchive>(m_archive);
    // Over the limit the next start reads, the oldest buckets go first. Fail soft: the former file
    // stays; the next save comes at the interval or at stop.
    m_writer->submit(m_services.archiveFile->string(), [copy, file = *m_services.archiveFile] {
        std::optional<ProcessUsageArchive> trimmed;
        StoredFile::saveIgnoringFailure(
            file, kMaxArchiveBytes,
            [&] { return StoredFile::encodeJson(trimmed ? nlohmann::json(*trimmed) : nlohmann::json(*copy)); },
            [&] {
                if (!trimmed)
                    trimmed.emplace(*copy);
                return StoredFile::dropOldestQuarter(trimmed->buckets);
            });
    });
}

void ProcessMonitor::flushWrites()
{
    if (m_saveOnceLoaded)
        saveArchive();
    m_writer->flush();
}

void ProcessMonitor::publish(ProcessUsageSnapshot snapshot, Date now)
{
    const Date oldest = now - Seconds(kLiveSeconds);
    std::erase_if(m_live, [oldest](const ProcessUsageSnapshot& kept) { return kept.time <= oldest; });
    m_live.push_back(snapshot);
    awaitArchive();
    m_archive.record(snapshot, kArchiveLimit);
    m_latest = std::move(snapshot);
    if (m_saveOnceLoaded || (now - m_lastSave).count() >= kSaveInterval)
        saveArchive();
    emit changed();
}

void ProcessMonitor::startEstimate(const std::vector<ProcessReading>& readings)
{
    m_estimating = true;
    m_estimateTask.start([this, readings](std::stop_token stop) {
        return runEstimate(LoopGuard<ProcessMonitor>(std::move(stop), this), readings);
    });
}

QCoro::Task<> ProcessMonitor::runEstimate(LoopGuard<ProcessMonitor> guard, std::vector<ProcessReading> readings)
{
    ProcessMonitor* owner = guard.live();
    if (!owner)
        co_return;
    auto estimate = [hold = owner->m_hold, readings = std::move(readings)](
                        std::stop_token) { return ProcessReader::estimateMemory(readings, *hold->table); };
    auto result = co_await owner->m_services.workers.run(guard.stop(), estimate);
    owner = guard.live();
    if (!owner)
        co_return;
    owner->m_estimating = false;
    if (!result.ok())
        co_return;
    owner->m_estimates = std::move(result.value());
    owner->m_estimatedAt = owner->m_services.clock.now();
}

void ProcessMonitor::startSampling()
{
    m_cycle = std::make_unique<Cycle>();
    // Every read hands back its list in the pass; the next read takes it over with its room.
    auto read = [hold = m_hold, spare = m_cycle->spareReadings, folders = std::make_shared<UnitFolderReader>(),
                    &clock = m_services.clock]() {
        Pass pass;
        pass.readings = hold->reader.read(spare->take());
        pass.readAt = clock.now();
        pass.unitsBetween = hold->reader.unitsBeforeLastRead();
        if (hold->table)
            pass.unitFolders = folders->read(*hold->table, pass.readings, pass.unitsBetween);
        pass.helper = hold->reader.lastSnapshot();
        pass.ticks = hold->ticks ? hold->ticks->cpuTicks() : std::nullopt;
        return pass;
    };
    m_reads.start(*m_sampling, m_services.readInterval, std::move(read), [this](Pass pass) { apply(std::move(pass)); });
}

void ProcessMonitor::apply(Pass pass)
{
    Cycle& cycle = *m_cycle;
    const int processors = m_services.processors;

    std::optional<std::string> version;
    if (pass.helper && pass.helper->helperVersion != kBuiltInHelper)
        version = pass.helper->helperVersion;
    if (version != m_helperVersion) {
        m_helperVersion = version;
        emit changed();
    }

    // Rates are taken between the two reads of the table, not between the replies' arrivals.
    const Date now = pass.readAt;
    const double interval = cycle.lastRead ? (now - *cycle.lastRead).count() : 0;
    cycle.updateChildCPU(pass, processors);

    std::optional<double> total;
    if (cycle.previousTicks && pass.ticks)
        total = CPUCounters::load(*cycle.previousTicks, *pass.ticks, processors);
    if (!total && m_totalCPU)
        total = m_totalCPU();

    const auto units
        = cycle.units.figures(pass.unitFolders, pass.readings, now, interval, processors, pass.unitsBetween);
    ProcessUsageSnapshot snapshot = ProcessAttribution::snapshot(pass.readings, cycle.previousCPU, m_estimates,
        m_estimatedAt, total, now, cycle.childCPU, interval, units.live, units.ended, &cycle.units.trails());
    // Known from the start of the source; asked here, never while a worker reads.
    snapshot.partialTable = m_hold->table && m_hold->table->partialTable();

    cycle.countPass(pass);

    if (cycle.lastRead)
        publish(std::move(snapshot), now);
    cycle.lastRead = now;

    // The reader holds a snapshot from its first non-empty table on, so this runs only while
    // every read found nothing.
    const bool estimateDue = m_estimatedAt ? (now - *m_estimatedAt).count() >= kSaveInterval : interval > 0;
    if (!pass.helper && !m_estimating && estimateDue)
        startEstimate(pass.readings);

    cycle.previousTicks = pass.ticks;
    cycle.endPass();
    cycle.spareReadings->give(std::move(pass.readings));
}

} // namespace tallyvane
