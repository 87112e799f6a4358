// The bandwidth store's main-thread work: one traffic pass (the /proc/net/dev read, the history
// append, the archive record and the announcements), the per-app accounting over 100,000 buckets,
// the shown rate over a full history, and the main-thread share of saving all four caches with 90
// days of application history.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/BandwidthModel.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "bench/QtCoreBenchmarkMain.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

const Date kNow = dateFromUnixSeconds(1'765'000'000);

// A central model and its store in a fresh data folder, with about `buckets` application buckets
// (hourly, newest last, over `days`) in the cache before the store loads it.
class Fixture {
public:
    Fixture(std::size_t buckets, int days)
        : m_folder(makeTemporaryFolder("bandwidth-bench-"))
        , m_clock(kNow)
    {
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        ::setenv("HOME", m_folder.c_str(), 1);
        m_defaults = std::make_unique<DefaultsStore>(m_folder / "defaults.json");
        m_defaults->set("retentionDays", { double(days > 30 ? 90 : 30) });
        const auto cache = m_folder / "data" / "Skyloam" / "cache";
        fs::create_directories(cache);
        if (buckets > 0) {
            // Hourly buckets, as compaction leaves them, for enough processes to fill the count.
            const auto hours = static_cast<std::size_t>(days) * 24;
            const auto processes = (buckets + hours - 1) / hours;
            std::vector<ActivityBucket> list;
            for (std::size_t hour = hours; hour > 0; --hour) {
                const Date start = dateFromUnixSeconds((std::floor(unixSeconds(kNow) / 3'600) - double(hour)) * 3'600);
                for (std::size_t p = 0; p < processes; ++p) {
                    const int pid = 1'000 + static_cast<int>(p);
                    const auto name = fmt::format("org.example.Application-{}", p);
                    list.push_back({ start, fmt::format("{}:{}", pid, name), name, pid, 1'500'000, 40'000 });
                }
            }
            std::ofstream(cache / BandwidthModel::kBucketsFile) << nlohmann::json(list).dump();
        }
        m_journal = std::make_unique<RuntimeJournal>(cache, m_clock, SystemLog {});
        m_model = std::make_unique<AppModel>(AppModelServices { .defaults = *m_defaults,
            .journal = *m_journal,
            .events = m_events,
            .clock = m_clock,
            .loopClock = m_clock });
        m_store = std::make_unique<BandwidthModel>(*m_model,
            BandwidthModelServices {
                .clock = m_clock, .readConnections = [] { return std::vector<NetworkIdentity::Connection> {}; } });
        m_store->finishLoading();
        m_store->flushWrites();
    }
    ~Fixture()
    {
        m_store.reset();
        m_model.reset();
        fs::remove_all(m_folder);
    }
    AppModel& model() { return *m_model; }
    BandwidthModel& store() { return *m_store; }
    ManualLoopClock& clock() { return m_clock; }

private:
    fs::path m_folder;
    ManualLoopClock m_clock;
    AppEvents m_events;
    std::unique_ptr<DefaultsStore> m_defaults;
    std::unique_ptr<RuntimeJournal> m_journal;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<BandwidthModel> m_store;
};

// One second per pass, as the shortest sampling interval: the 300-second saves are included.
void trafficPass(benchmark::State& state)
{
    Fixture fixture(0, 30);
    for (auto _ : state) {
        fixture.clock().advance(Seconds(1));
        fixture.model().trafficPass();
    }
    fixture.store().flushWrites();
    state.counters["history"] = static_cast<double>(fixture.model().state().history.samples().size());
}
BENCHMARK(trafficPass)->Unit(benchmark::kMicrosecond)->Iterations(20'000);

std::vector<ProcessTraffic> currentRows()
{
    std::vector<ProcessTraffic> rows { ProcessTraffic::unattributed() };
    for (int i = 0; i < 40; ++i) {
        ProcessTraffic row { fmt::format("process-{}", i), 1'000 + i, 0, 0 };
        row.download = 20'000;
        row.upload = 1'000;
        row.receivedInInterval = 60'000;
        row.sentInInterval = 3'000;
        rows.push_back(row);
    }
    return rows;
}

void updateApps(benchmark::State& state)
{
    Fixture fixture(static_cast<std::size_t>(state.range(0)), 30);
    const auto rows = currentRows();
    for (auto _ : state)
        fixture.store().updateApps(rows);
    state.counters["buckets"] = static_cast<double>(fixture.store().buckets().size());
}
BENCHMARK(updateApps)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void currentRate(benchmark::State& state)
{
    Fixture fixture(0, 30);
    for (int i = 0; i < 60'000; ++i) {
        fixture.clock().advance(Seconds(1));
        fixture.model().trafficPass();
    }
    fixture.store().flushWrites();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.store().currentRate(true));
}
BENCHMARK(currentRate)->Unit(benchmark::kNanosecond);

// 90 days of application history: the main thread compacts and copies; the writes are not timed.
void saveMainThread(benchmark::State& state)
{
    Fixture fixture(static_cast<std::size_t>(state.range(0)), 90);
    for (auto _ : state) {
        fixture.store().save();
        state.PauseTiming();
        fixture.store().flushWrites();
        state.ResumeTiming();
    }
    state.counters["buckets"] = static_cast<double>(fixture.store().buckets().size());
}
BENCHMARK(saveMainThread)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first save after a load: taking the loaded list (which checks how far it is already
// compacted) and compacting what is left of it.
void firstCompactionAfterLoad(benchmark::State& state)
{
    Fixture fixture(static_cast<std::size_t>(state.range(0)), 90);
    const auto loaded = fixture.store().buckets();
    for (auto _ : state) {
        state.PauseTiming();
        ActivityBuckets buckets;
        auto copy = loaded;
        state.ResumeTiming();
        buckets.assign(std::move(copy));
        buckets.compact(90, kNow);
        benchmark::DoNotOptimize(buckets.list().size());
    }
}
BENCHMARK(firstCompactionAfterLoad)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return runQtCoreBenchmarks(argc, argv);
}
