#include "Tallyvane/System/SystemMonitor.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include <QPointer>

#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/StoredFile.h"
#include "Platform/Linux/LinuxMachineSource.h"
#include "Platform/Linux/MachineSize.h"
#include "Platform/Linux/ProcTableSource.h"
#include "Platform/Qt/DefaultsStore.h"
#include "SystemCore/MetricKeys.h"
#include "SystemCore/NativeSystemSampler.h"
#include "Tallyvane/Model/CoalescingWriter.h"
#include "Tallyvane/Model/LoopClock.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/SamplingThread.h"
#include "Tallyvane/System/InternetCheckHistory.h"
#include "Tallyvane/System/ProcessMonitor.h"

namespace tallyvane {

namespace {

constexpr const char* kResponseHistoryKey = "bandwidth.responseHistory";
constexpr const char* kEnabledKey = "system.enabled";

std::optional<std::filesystem::path> cacheFolder(const std::optional<std::filesystem::path>& given)
{
    if (given)
        return given;
    try {
        return AppFiles::folder("cache");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> inFolder(const std::optional<std::filesystem::path>& folder, const char* name)
{
    if (!folder)
        return std::nullopt;
    return *folder / name;
}

template <class Map> void eraseFamily(Map& map, std::string_view prefix)
{
    std::erase_if(map, [prefix](const auto& entry) { return std::string_view(entry.first).starts_with(prefix); });
}

} // namespace

// What the workers share with the monitor: the sampler and the source it reads.
struct SystemMonitor::Machine {
    std::shared_ptr<MachineSource> source;
    NativeSystemSampler sampler;
    // The system figures' switch as a pass reads it when it runs, not when it was scheduled.
    std::atomic<bool> includeSystem = true;

    Machine(std::shared_ptr<MachineSource> machine, const Clock& clock)
        : source(std::move(machine))
        , sampler(*source, clock)
    {
    }
};

SystemMonitor::SystemMonitor(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_cacheFolder(cacheFolder(m_services.cacheFolder))
    , m_keepResponseHistory(m_services.defaults.boolean(kResponseHistoryKey).value_or(false))
    , m_enabled(m_services.defaults.boolean(kEnabledKey).value_or(true))
    , m_lastSave(Date {})
    , m_writer(std::make_unique<CoalescingWriter>("tv-system-save"))
    , m_sampling(SamplingThread::shared(m_services.clock))
{
    if (m_services.processors <= 0)
        m_services.processors = MachineSize::activeProcessors();
    if (!m_services.machine)
        m_services.machine = std::make_shared<LinuxMachineSource>();
    if (!m_services.processTable)
        m_services.processTable = std::make_shared<ProcTableSource>();
    if (!m_services.processTicks)
        m_services.processTicks = std::make_shared<LinuxMachineSource>();
    m_machine = std::make_shared<Machine>(m_services.machine, m_services.clock);
    m_machine->includeSystem = m_enabled;
    m_processes = std::make_unique<ProcessMonitor>(
        ProcessMonitor::Services { m_services.clock, m_services.workers, m_services.processTable,
            m_services.processTicks, inFolder(m_cacheFolder, "process-usage.json"), m_services.processors });
    connect(m_processes.get(), &ProcessMonitor::changed, this, &SystemMonitor::changed);
    loadArchive();
    m_checks
        = std::make_unique<InternetCheckHistory>(inFolder(m_cacheFolder, "internet-checks.json"), m_services.clock);
}

SystemMonitor::~SystemMonitor()
{
    m_reads.cancel();
}

void SystemMonitor::loadArchive()
{
    const auto file = inFolder(m_cacheFolder, "system-gauges.json");
    if (!file)
        return;
    const Date now = m_services.clock.now();
    m_loading = BackgroundLoad<GaugeArchive>([file = *file, now]() -> std::optional<GaugeArchive> {
        const auto bytes = StoredFile::loadBytes(file, kMaxArchiveBytes, now);
        if (!bytes)
            return std::nullopt;
        try {
            auto archive = GaugeArchive::decode(*bytes);
            if (!archive.holdsOnlyRecordableSums())
                throw std::out_of_range("gauge sum out of range");
            archive.compact(kRetentionDays, now);
            return archive;
        } catch (const std::exception&) {
            StoredFile::setAsideUndecodable(file, now);
            return std::nullopt;
        }
    });
}

void SystemMonitor::awaitArchive() const
{
    m_loading.takeInto(m_archive);
}

const GaugeArchive& SystemMonitor::archive() const
{
    awaitArchive();
    return m_archive;
}

void SystemMonitor::start(bool includeWiFi)
{
    if (m_reads.held())
        return;
    if (m_enabled)
        startProcesses();
    startSampling(includeWiFi);
}

void SystemMonitor::startProcesses()
{
    m_processes->start([monitor = QPointer<SystemMonitor>(this)]() -> std::optional<double> {
        if (!monitor)
            return std::nullopt;
        const auto total = monitor->m_latest.find(MetricKeys::cpuTotal);
        if (total == monitor->m_latest.end())
            return std::nullopt;
        return total->second * monitor->m_services.processors;
    });
}

void SystemMonitor::stop()
{
    halt();
    // Stopped before sleep and at the end: the archives and the checks are on disk when this returns.
    flushWrites();
    emit changed();
}

void SystemMonitor::halt()
{
    m_processes->stop();
    m_reads.cancel();
    m_pressure = kAwaitingPressure;
    m_previousPressureLevel.reset();
    m_latest.clear();
    m_observed.clear();
    // A save before the stored archive is taken in would wait for its decoding, at the program's
    // start on the main thread: it is made at the take-in, at the first pass or the next flush.
    if (m_loading.pending())
        m_saveOnceLoaded = true;
    else
        saveArchive();
}

void SystemMonitor::restart(bool includeWiFi)
{
    // Also at the program's start, which thus writes the archive just read back once it is in.
    // Unlike a stop before sleep it does not wait for the writes: the launch goes on beside them.
    halt();
    start(includeWiFi);
    emit changed();
}

void SystemMonitor::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_machine->includeSystem = enabled;
    m_services.defaults.set(kEnabledKey, DefaultsValue { enabled });
    if (enabled && m_reads.held())
        startProcesses();
    if (!enabled) {
        m_processes->stop();
        std::erase_if(m_latest, [](const auto& entry) { return !entry.first.starts_with(MetricKeys::wifiFamily); });
        std::erase_if(m_observed, [this](const auto& entry) { return !m_latest.contains(entry.first); });
    }
    emit changed();
}

void SystemMonitor::startSampling(bool includeWiFi)
{
    // The loop's first pass starts from a fresh sampler.
    auto pass = [machine = m_machine, includeWiFi, fresh = true]() mutable {
        if (std::exchange(fresh, false))
            machine->sampler.reset();
        return machine->sampler.sample(machine->includeSystem.load(), includeWiFi);
    };
    m_reads.start(
        *m_sampling, Seconds(kPassInterval), std::move(pass), [this](NativeSnapshot snapshot) { merge(snapshot); });
}

void SystemMonitor::merge(const NativeSnapshot& snapshot)
{
    for (const std::string& prefix : snapshot.clearPrefixes) {
        eraseFamily(m_latest, prefix);
        eraseFamily(m_observed, prefix);
    }
    for (const auto& [key, value] : snapshot.values) {
        m_latest.insert_or_assign(key, value);
        m_observed.insert_or_assign(key, snapshot.time);
    }
    if (const auto total = snapshot.values.find(MetricKeys::cpuTotal); total != snapshot.values.end()) {
        m_recentCPU.push_back(CPUReading { snapshot.time, total->second });
        const Date oldest = snapshot.time - Seconds(kRecentCPUSeconds);
        std::erase_if(m_recentCPU, [oldest](const CPUReading& reading) { return reading.time < oldest; });
    }
    if (snapshot.batteryState)
        m_batteryState = *snapshot.batteryState;
    if (snapshot.volumeName)
        m_volumeName = *snapshot.volumeName;
    // The kernel announces no pressure events to an unprivileged program; the level of each pass
    // stands in for them, and only its changes count as events.
    if (const auto level = snapshot.values.find(MetricKeys::memoryPressureLevel); level != snapshot.values.end()) {
        if (m_previousPressureLevel && *m_previousPressureLevel != level->second)
            m_pressure = title(*pressureLevel());
        m_previousPressureLevel = level->second;
    }
    awaitArchive();
    m_archive.record(snapshot.values, snapshot.time);
    if (m_saveOnceLoaded || (snapshot.time - m_lastSave).count() >= kSaveInterval)
        saveArchive();
    emit changed();
}

void SystemMonitor::saveArchive()
{
    awaitArchive();
    m_saveOnceLoaded = false;
    const Date now = m_services.clock.now();
    m_archive.compact(kRetentionDays, now);
    m_lastSave = now;
    const auto file = inFolder(m_cacheFolder, "system-gauges.json");
    if (!file)
        return;
    // The copy is the main thread's whole share; the encoding of some megabytes runs on the worker.
    auto copy = std::make_shared<const GaugeArchive>(m_archive);
    // Over the limit the next start reads, the oldest buckets go first. Fail soft: the former file
    // stays; the next save comes at the interval or at stop.
    m_writer->submit(file->string(), [copy, file = *file] {
        std::optional<GaugeArchive> trimmed;
        StoredFile::saveIgnoringFailure(
            file, kMaxArchiveBytes, [&] { return trimmed ? trimmed->encode() : copy->encode(); },
            [&] {
                if (!trimmed)
                    trimmed.emplace(*copy);
                return StoredFile::dropOldestQuarter(trimmed->buckets);
            });
    });
}

std::optional<double> SystemMonitor::averageCPU(Date at, double window) const
{
    const Date oldest = at - Seconds(window + 2);
    double sum = 0;
    int count = 0;
    for (const CPUReading& reading : m_recentCPU) {
        if (reading.time < oldest)
            continue;
        sum += reading.value;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

std::optional<SystemMonitor::PressureLevel> SystemMonitor::pressureLevel() const
{
    const auto level = m_latest.find(MetricKeys::memoryPressureLevel);
    if (level == m_latest.end())
        return std::nullopt;
    if (level->second >= 4)
        return PressureLevel::critical;
    if (level->second >= 2)
        return PressureLevel::warning;
    return PressureLevel::normal;
}

const char* SystemMonitor::title(PressureLevel level)
{
    switch (level) {
    case PressureLevel::normal:
        return "Normal";
    case PressureLevel::warning:
        return "Warning";
    case PressureLevel::critical:
        return "Critical";
    }
    return "Normal";
}

const std::vector<InternetCheck>& SystemMonitor::internetChecks() const
{
    return m_checks->checks();
}

void SystemMonitor::recordInternetCheck(bool success, double milliseconds)
{
    if (!m_keepResponseHistory)
        return;
    if (m_checks->record(success, milliseconds))
        emit changed();
}

void SystemMonitor::saveInternetChecks()
{
    m_checks->save();
}

void SystemMonitor::setKeepResponseHistory(bool keep)
{
    m_keepResponseHistory = keep;
    m_services.defaults.set(kResponseHistoryKey, DefaultsValue { keep });
    emit changed();
}

void SystemMonitor::clearHistory()
{
    awaitArchive(); // a read still on its way would bring the history back
    m_archive = {};
    m_checks->clear();
    m_processes->clearHistory();
    saveArchive();
    emit changed();
}

void SystemMonitor::flushWrites()
{
    if (m_saveOnceLoaded)
        saveArchive();
    m_writer->flush();
    m_checks->flush();
    m_processes->flushWrites();
}

} // namespace tallyvane
