// The local usage store's main-thread share of a scan of a 50,000-bucket ledger: what the main
// thread does once the scan's worker has returned (publishing the ledger and its hour index). The
// scan itself and the cache write run on a worker, outside the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <QCoreApplication>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/ModelsUsage/LocalUsageStore.h"
#include "bench/QtCoreBenchmarkMain.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

// 50,000 buckets over about 200 days: 12 projects, 4 models, a session per project and day.
LocalUsageLedger largeLedger()
{
    LocalUsageLedger ledger(LocalUsageTool::codex);
    const std::int64_t last = 490'000;
    for (std::int64_t i = 0; ledger.buckets.size() < 50'000; ++i) {
        const std::int64_t hour = last - i / 10;
        const std::string project = "project-" + std::to_string(i % 12);
        const std::string model = "model-" + std::to_string(i % 4);
        const std::string session = project + "-" + std::to_string(hour / 24);
        const LocalUsageBucket bucket { hour, project, model, session, 1000 + i % 900, 400, 300, 300 + i % 900, 2 };
        ledger.buckets[LocalUsageLedger::bucketKey(hour, project, model, session)] = bucket;
        auto& record = ledger.sessions[session];
        record.id = session;
        record.project = project;
        record.start = bucket.start();
        record.end = bucket.start() + Seconds(3600);
    }
    return ledger;
}

class UsageStoreFixture {
public:
    UsageStoreFixture()
        : m_folder(makeTemporaryFolder("local-usage-bench-"))
        , m_defaults(m_folder / "config" / "defaults.json")
    {
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        ::setenv("HOME", m_folder.c_str(), 1);
        fs::create_directories(m_folder / "data" / "Skyloam" / "cache");
        const auto logs = m_folder / ".codex" / "sessions";
        fs::create_directories(logs);
        restart();
        m_store->grantFolder(LocalUsageTool::codex, logs);
        settle();
    }
    ~UsageStoreFixture()
    {
        m_store.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    LocalUsageStore& store() { return *m_store; }
    // A new store in place of the old one, as at launch.
    void restart()
    {
        m_store.reset();
        m_store
            = std::make_unique<LocalUsageStore>(LocalUsageStore::Services { m_defaults, m_clock, m_workers, m_folder,
                [ledger = m_ledger](
                    LocalUsageTool, const fs::path&, LocalUsageLedger& scanned, Date now, unsigned, std::stop_token) {
                    scanned = *ledger;
                    scanned.scannedAt = now;
                    return std::vector<std::string> {};
                },
                [] { return 1u; } });
    }
    void release() { m_store.reset(); }
    // Waits until the scan's worker has returned and its result is queued for the main thread,
    // without taking that result: the worker posts it before it counts as returned.
    void awaitWorker()
    {
        while (m_workers.active() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void settle()
    {
        while (!m_store->scanning().empty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    fs::path m_folder;
    DefaultsStore m_defaults;
    ManualLoopClock m_clock;
    LoopWorkers m_workers;
    std::shared_ptr<const LocalUsageLedger> m_ledger = std::make_shared<const LocalUsageLedger>(largeLedger());
    std::unique_ptr<LocalUsageStore> m_store;
};

void BM_LocalUsagePublishScanResult(benchmark::State& state)
{
    UsageStoreFixture fixture;
    if (!fixture.store().hourIndex(LocalUsageTool::codex)) {
        state.SkipWithError("the first scan published no index");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fixture.store().scan(LocalUsageTool::codex);
        fixture.awaitWorker();
        state.ResumeTiming();
        fixture.settle();
    }
    if (fixture.store().hourIndex(LocalUsageTool::codex)->bucketCount() != 50'000)
        state.SkipWithError("the published index does not hold the scanned ledger");
}
BENCHMARK(BM_LocalUsagePublishScanResult)->Unit(benchmark::kMillisecond)->Iterations(20);

// The main thread's share of starting a scan over the published 50,000-bucket ledger (the scan
// starts from a copy of it, which its worker makes).
void BM_LocalUsageScanStart(benchmark::State& state)
{
    UsageStoreFixture fixture;
    for (auto _ : state) {
        fixture.store().scan(LocalUsageTool::codex);
        state.PauseTiming();
        fixture.awaitWorker();
        fixture.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LocalUsageScanStart)->Unit(benchmark::kMillisecond)->Iterations(20);

// A launch with the cached ledger of a granted folder: the main thread's time until the ledger and
// its index are published (the CPU column; the real time includes what workers do meanwhile).
void BM_LocalUsageLaunchFromCache(benchmark::State& state)
{
    UsageStoreFixture fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.release();
        state.ResumeTiming();
        fixture.restart();
        while (!fixture.store().hourIndex(LocalUsageTool::codex))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_LocalUsageLaunchFromCache)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return runQtCoreBenchmarks(argc, argv);
}
