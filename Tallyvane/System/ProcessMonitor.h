#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>

#include "MeterCore/ProcessReading.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "MeterCore/ProcessUsageSnapshot.h"
#include "Tallyvane/Model/BackgroundLoad.h"
#include "Tallyvane/Model/CadencedReads.h"
#include "Tallyvane/Model/LoopGuard.h"
#include "Tallyvane/Model/LoopTask.h"

namespace tallyvane {

class CoalescingWriter;
class LoopClock;
class LoopWorkers;
class MachineSource;
class ProcessTableSource;
class SamplingThread;

// Turns the process reader's readings into per-application CPU and memory every ten seconds,
// keeps the snapshots of the last fifteen minutes and a week's archive in "process-usage.json",
// and between reads keeps the reader's watch on newly started processes. The reads and the watch
// run on the sampling thread, the memory estimate on the loop workers; the archive is encoded and written on a worker
// of its own from a copy, writes in a row coalescing, and a failed write leaves the former file. Main thread only.
class ProcessMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr double kReadInterval = 10;
    static constexpr double kSaveInterval = 600;
    static constexpr double kLiveSeconds = 900;
    static constexpr std::size_t kArchiveLimit = 20;
    static constexpr std::size_t kMaxArchiveBytes = 64'000'000;

    using TotalCPU = std::function<std::optional<double>()>;

    struct Services {
        LoopClock& clock;
        LoopWorkers& workers;
        std::shared_ptr<ProcessTableSource> table;
        // The host's CPU ticks; read on a worker, one call at a time.
        std::shared_ptr<MachineSource> ticks;
        std::optional<std::filesystem::path> archiveFile;
        int processors = 1;
        Seconds readInterval = Seconds(kReadInterval); // tests shorten it
    };

    // Begins reading the archive on a thread of its own (fails soft to an empty one).
    explicit ProcessMonitor(Services services, QObject* parent = nullptr);
    ~ProcessMonitor() override;

    const std::optional<ProcessUsageSnapshot>& latest() const { return m_latest; }
    const std::vector<ProcessUsageSnapshot>& live() const { return m_live; }
    // Waits for the stored archive when its read, begun at construction, has not yet ended.
    const ProcessUsageArchive& archive() const;
    const std::optional<std::string>& helperVersion() const { return m_helperVersion; }
    bool running() const { return m_reads.held(); }

    // Starts the sampling loop unless it runs; `totalCPU` gives the machine's CPU (100 per busy core).
    void start(TotalCPU totalCPU);
    // Ends the loop and saves the archive.
    void stop();
    void clearHistory();
    // Takes in a reading as the sampling loop does when one ends at `now` (tests and benchmarks).
    void takeReading(const ProcessUsageSnapshot& snapshot, Date now) { publish(snapshot, now); }
    void saveArchive();
    void flushWrites();

signals:
    void changed();

private:
    struct Hold;
    struct Pass;
    struct Cycle;
    struct Watch;
    void startSampling();
    void apply(Pass pass);
    void endWatch();
    static QCoro::Task<> runEstimate(LoopGuard<ProcessMonitor> guard, std::vector<ProcessReading> readings);
    void publish(ProcessUsageSnapshot snapshot, Date now);
    void startEstimate(const std::vector<ProcessReading>& readings);
    void awaitArchive() const;

    Services m_services;
    std::shared_ptr<Hold> m_hold;
    std::optional<ProcessUsageSnapshot> m_latest;
    std::vector<ProcessUsageSnapshot> m_live;
    mutable BackgroundLoad<ProcessUsageArchive> m_loading;
    mutable ProcessUsageArchive m_archive;
    std::optional<std::string> m_helperVersion;
    std::unordered_map<ProcessKey, std::uint64_t> m_estimates;
    std::optional<Date> m_estimatedAt;
    bool m_estimating = false;
    Date m_lastSave;
    bool m_saveOnceLoaded = false;
    TotalCPU m_totalCPU;
    LoopTask m_estimateTask;
    std::unique_ptr<CoalescingWriter> m_writer;
    std::shared_ptr<SamplingThread> m_sampling;
    std::unique_ptr<Cycle> m_cycle; // fresh with every start
    CadencedReads<Pass> m_reads;
    // Ends the young-process watch, which is ended (and waited for) before the members it reads go.
    std::stop_source m_watchStop;
};

} // namespace tallyvane
