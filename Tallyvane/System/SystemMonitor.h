#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "MeterCore/GaugeArchive.h"
#include "MeterCore/InternetCheck.h"
#include "SystemCore/NativeSnapshot.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Model/BackgroundLoad.h"
#include "Tallyvane/Model/CadencedReads.h"
#include "Tallyvane/Model/MachineCollector.h"

namespace tallyvane {

class CoalescingWriter;
class DefaultsStore;
class InternetCheckHistory;
class LoopClock;
class LoopWorkers;
class MachineSource;
class ProcessMonitor;
class ProcessTableSource;
class SamplingThread;

// The store of the whole-machine figures: the machine is read on the sampling thread every five
// seconds, and each pass, applied at the shared tick, is merged into `latest` and `observed`,
// "cpu.total" kept for fifteen minutes, and every figure recorded into the gauge archive, which is
// saved to "system-gauges.json" every 300 s and at every stop: compacted here, then encoded and
// written on a worker of its own from a copy (writes in a row coalesce; a failed write leaves the
// former file). Owns the process monitor and the internet-check history. Main thread only.
class SystemMonitor : public QObject, public MachineCollector {
    Q_OBJECT
public:
    enum class PressureLevel { normal, warning, critical };
    using Values = SystemReadings::Values;
    using CPUReading = SystemReadings::CPUReading;

    static constexpr double kPassInterval = 5;
    static constexpr double kRecentCPUSeconds = 900;
    static constexpr double kSaveInterval = 300;
    static constexpr int kRetentionDays = 30;
    static constexpr std::size_t kMaxArchiveBytes = 64'000'000;
    static constexpr const char* kAwaitingPressure = "Awaiting a pressure event";

    struct Services {
        DefaultsStore& defaults;
        LoopClock& clock;
        LoopWorkers& workers;
        // The cache folder; none: AppFiles' "cache" folder, or no files when it cannot be made.
        std::optional<std::filesystem::path> cacheFolder = {};
        // None: this machine's /proc and /sys.
        std::shared_ptr<MachineSource> machine = {};
        std::shared_ptr<ProcessTableSource> processTable = {};
        // The host's CPU ticks as the process monitor reads them, a source of its own since a
        // source serves one thread at a time; none: this machine's.
        std::shared_ptr<MachineSource> processTicks = {};
        // The active processor count; 0: this machine's.
        int processors = 0;
    };

    // Reads "system.enabled" and "bandwidth.responseHistory" and loads both cache files.
    explicit SystemMonitor(Services services, QObject* parent = nullptr);
    ~SystemMonitor() override;

    const Values& latest() const { return m_latest; }
    const std::map<std::string, Date, std::less<>>& observed() const { return m_observed; }
    // Waits for the stored archive when its read, begun at construction, has not yet ended.
    const GaugeArchive& archive() const;
    const std::string& batteryState() const { return m_batteryState; }
    const std::string& volumeName() const { return m_volumeName; }
    const std::string& pressure() const { return m_pressure; }
    const std::vector<CPUReading>& recentCPU() const { return m_recentCPU; }
    ProcessMonitor& processes() { return *m_processes; }
    const ProcessMonitor& processes() const { return *m_processes; }
    bool running() const { return m_reads.held(); }
    int processors() const { return m_services.processors; }

    // Starts the sampling loop unless it runs (a different flag is then ignored); with monitoring
    // on, also the process monitor.
    void start(bool includeWiFi) override;
    // Ends both loops, clears the current figures and the pressure word, saves the archive.
    void stop() override;
    // The stop's steps, then the start; the archive is handed to its writer, also on a monitor
    // that was not running: at once, or when the stored archive is taken in (never waited for here).
    void restart(bool includeWiFi) override;

    // "system.enabled"; on when missing. Switching it off keeps only the "wifi." figures.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Compacts the archive to 30 days and writes it.
    void saveArchive();
    // The mean "cpu.total" of the readings at most window + 2 s before `at`.
    std::optional<double> averageCPU(Date at, double window) const;
    // From "memory.pressureLevel": 4 and up critical, 2 and up warning, else normal.
    std::optional<PressureLevel> pressureLevel() const;
    static const char* title(PressureLevel level);

    // The checks of the last day, oldest first.
    const std::vector<InternetCheck>& internetChecks() const;
    // Records one connectivity check while the response history is kept and the time is a finite
    // number of at least zero; the file is rewritten.
    void recordInternetCheck(bool success, double milliseconds);
    void saveInternetChecks();
    // "bandwidth.responseHistory"; switching it off stops recording and keeps the list.
    bool keepResponseHistory() const { return m_keepResponseHistory; }
    void setKeepResponseHistory(bool keep);

    // Empties the gauge archive, the internet checks and the process history and saves the files.
    void clearHistory();
    // Makes a save still owed to a stop, then waits until the files handed to the writers have
    // landed (tests, shutdown).
    void flushWrites();

signals:
    void changed();

private:
    struct Machine;
    void startSampling(bool includeWiFi);
    void merge(const NativeSnapshot& snapshot);
    void startProcesses();
    // The stop without waiting for the writes.
    void halt();
    // Reads and decodes the stored archive on a thread of its own: megabytes of it would hold up
    // the program's start. Each use of the archive takes it in first (awaitArchive).
    void loadArchive();
    void awaitArchive() const;

    Services m_services;
    std::optional<std::filesystem::path> m_cacheFolder;
    Values m_latest;
    std::map<std::string, Date, std::less<>> m_observed;
    mutable BackgroundLoad<GaugeArchive> m_loading;
    mutable GaugeArchive m_archive;
    std::string m_batteryState = "Not yet observed";
    std::string m_volumeName = "Startup volume";
    std::string m_pressure = kAwaitingPressure;
    bool m_keepResponseHistory = false;
    bool m_enabled = true;
    // A stop came before the stored archive was taken in; its save follows the take-in.
    bool m_saveOnceLoaded = false;
    std::vector<CPUReading> m_recentCPU;
    // The level of the previous pass: the pressure word follows its changes.
    std::optional<double> m_previousPressureLevel;
    Date m_lastSave;
    std::shared_ptr<Machine> m_machine;
    std::unique_ptr<InternetCheckHistory> m_checks;
    std::unique_ptr<ProcessMonitor> m_processes;
    std::unique_ptr<CoalescingWriter> m_writer;
    std::shared_ptr<SamplingThread> m_sampling;
    CadencedReads<NativeSnapshot> m_reads;
};

} // namespace tallyvane
