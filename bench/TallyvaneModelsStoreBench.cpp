// The models store's main-thread work: `record` on a readings change over a full store (50,000
// rows, 12,000 history entries), with the writer idle (as between refreshes) and kept busy (a burst
// of readings), and the per-provider view model for every kind over 150,000 rows, with the rows'
// samples derived afresh (a new rows version) and from the cache, and through the minute's cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelInsightsCache.h"
#include "Tallyvane/Models/UsageStore.h"
#include "bench/QtCoreBenchmarkMain.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

// A fixed moment, so the rows' ages, the week boundaries and the second within the minute come out
// the same on every run.
const Date kNow = dateFromUnixSeconds(1'765'000'000);
// `rows` writes one row per title for each fetch, and `nextReadings` uses the same three titles,
// so new readings carry on windows that the stored rows already hold.
const std::vector<std::string> kTitles { "5 hours", "7 days", "Seven Day Opus" };

// `count` rows of the providers over the last 30 days, newest last, each fetch with three windows.
std::vector<QuotaObservation> rows(std::size_t count, const std::vector<std::string>& providers)
{
    std::vector<QuotaObservation> list;
    // The spacing that spreads the fetches over 30 days. For 50,000 rows, 50,000 / 3 gives 16,666
    // and the added one 16,667, so a fetch falls every 155.5 s and the last lies one step before
    // `kNow`. The added one also avoids a division by zero when `count` is below three.
    const double step = 30 * 86'400.0 / double(count / kTitles.size() + 1);
    for (std::size_t i = 0; list.size() < count; ++i) {
        // A whole fetch belongs to one provider, and the providers take turns by `i`, so
        // `providers` must not be empty.
        const Date fetched = kNow - Seconds(30 * 86'400.0 - double(i) * step);
        // The next multiple of 604,800 s after the fetch. The floor plus one keeps it strictly
        // later even for a fetch right on a boundary; for one near `kNow` it is 2,919 × 604,800 =
        // 1,765,411,200.
        const Date reset = dateFromUnixSeconds((std::floor(unixSeconds(fetched) / 604'800) + 1) * 604'800);
        for (const auto& title : kTitles)
            list.push_back({ providers[i % providers.size()], title, double(i % 100), fetched, fetched, reset,
                std::string("Resets Dec 14 at 3:41 PM"), true });
    }
    // Fetches add three rows at a time and can overshoot: 16,667 of them make 50,001 rows, and the
    // last one is dropped here.
    list.resize(count);
    return list;
}

class StoreFixture {
public:
    StoreFixture()
        : m_folder(makeTemporaryFolder("models-bench-"))
    {
        ::setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        ::setenv("HOME", m_folder.c_str(), 1);
        // Both files have to be in place before the store is made below, since nothing hands it
        // these rows and entries later. Each `ofstream` is a temporary, so its file is flushed and
        // closed by the end of its statement.
        const auto cache = m_folder / "data" / "Skyloam" / "cache";
        fs::create_directories(cache);
        std::ofstream(cache / UsageStore::kRowsFile) << nlohmann::json(rows(50'000, { "Codex", "Claude" })).dump();
        std::vector<UsageHistoryEntry> history;
        // Oldest first and 40 s apart: entry 0 lies 600,000 s before `kNow`, entry 11,999 lies
        // 120,040 s before it. The padded number keeps the ids distinct.
        for (int i = 0; i < 12'000; ++i)
            history.push_back({ fmt::format("{:08}-0000-4000-8000-000000000000", i), ProviderKind::codex,
                kNow - Seconds(600'000 - i * 40), 40.0, 60.0, 70.0, 30.0, "Tallyvane owned session" });
        std::ofstream(cache / UsageStore::kHistoryFile) << nlohmann::json(history).dump();
        m_defaults = std::make_unique<DefaultsStore>(m_folder / "defaults.json");
        m_journal = std::make_unique<RuntimeJournal>(cache, m_clock, SystemLog {});
        m_model = std::make_unique<AppModel>(AppModelServices { .defaults = *m_defaults,
            .journal = *m_journal,
            .events = m_events,
            .clock = m_clock,
            .loopClock = m_clock });
        m_store = std::make_unique<UsageStore>(
            UsageStore::Services { .model = *m_model, .defaults = *m_defaults, .events = m_events, .clock = m_clock });
    }
    ~StoreFixture()
    {
        // Members are destroyed only after this body has run, so without the resets the store and
        // the model would still be alive while their folder is removed. The store goes first
        // because it was built on the model.
        m_store.reset();
        m_model.reset();
        std::error_code ignored;
        // The `error_code` overload reports a failed removal instead of throwing out of a
        // destructor, which would end the process.
        fs::remove_all(m_folder, ignored);
    }
    // A Codex reading taken a minute after the last one.
    ModelReadings nextReadings()
    {
        // Only the times move: the percentages stay at 40, 70 and 10, while the fetch time and the
        // resets shift by 60 s per call. The first call is thus at `kNow` + 60 s.
        m_clock.advance(Seconds(60));
        const Date now = m_clock.now();
        return { { "codex",
            { { { "5 hours", 40, now + Seconds(3'600), std::nullopt },
                  { "7 days", 70, now + Seconds(86'400), std::nullopt },
                  { "Seven Day Opus", 10, now + Seconds(86'400), std::nullopt } },
                now, now, true } } };
    }
    UsageStore& store() { return *m_store; }

private:
    fs::path m_folder;
    ManualLoopClock m_clock { kNow };
    AppEvents m_events;
    std::unique_ptr<DefaultsStore> m_defaults;
    std::unique_ptr<RuntimeJournal> m_journal;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<UsageStore> m_store;
};

// Argument 1: the writer is idle, as between refreshes. Argument 0: readings in a burst, the writer
// still copying the last snapshot, so the lists are copied first.
void recordNewFetch(benchmark::State& state)
{
    StoreFixture fixture;
    for (auto _ : state) {
        // The pause keeps making the reading, and the wait for the writer, out of the measured
        // time; only `record` is counted.
        state.PauseTiming();
        auto readings = fixture.nextReadings();
        if (state.range(0))
            fixture.store().flushWrites();
        state.ResumeTiming();
        fixture.store().record(readings);
    }
    fixture.store().flushWrites();
    state.counters["rows"] = double(fixture.store().detailed().size());
    state.counters["entries"] = double(fixture.store().history().size());
}
// A fixed count gives both arguments the same 200 records, so their final counters can be
// compared. The clock ends 3 h 20 min past `kNow`.
BENCHMARK(recordNewFetch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200);

void recordUnchanged(benchmark::State& state)
{
    StoreFixture fixture;
    // Recorded once before the loop, so that each timed call gets the very same readings, with the
    // clock standing still.
    const auto readings = fixture.nextReadings();
    fixture.store().record(readings);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.store().flushWrites();
        state.ResumeTiming();
        fixture.store().record(readings);
    }
}
BENCHMARK(recordUnchanged)->Unit(benchmark::kMillisecond)->Iterations(200);

// The recorder alone, without the store's writer: the share of the lists' own keeping.
void recorderNewFetch(benchmark::State& state)
{
    std::vector<UsageHistoryEntry> history;
    for (int i = 0; i < 12'000; ++i)
        history.push_back({ fmt::format("{:08}-0000-4000-8000-000000000000", i), ProviderKind::codex,
            kNow - Seconds(600'000 - i * 40), 40.0, 60.0, 70.0, 30.0, "Tallyvane owned session" });
    // Seeded with the same entries and rows that `StoreFixture` writes to disk, so the time can be
    // set beside that of `recordNewFetch`.
    UsageRecorder recorder(history, rows(50'000, { "Codex", "Claude" }), kNow);
    const std::vector<ModelKind> kinds { ModelKind::codex() };
    Date now = kNow;
    for (auto _ : state) {
        now += Seconds(60);
        const ModelReadings readings { { "codex",
            { { { "5 hours", 40, now, std::nullopt }, { "7 days", 70, now, std::nullopt } }, now, now, true } } };
        recorder.record(readings, kinds, now);
    }
}
BENCHMARK(recorderNewFetch)->Unit(benchmark::kMillisecond)->Iterations(200);

class InsightFixture {
public:
    InsightFixture()
        : m_rows(rows(150'000, { "Codex", "Claude", "Claude \u00b7 Work", "Gemini" }))
    {
        // The accounts are set through a static call and outlive the fixture, so the destructor
        // empties them again.
        ModelKind::setClaudeAccounts({ { "w", "work", std::nullopt } });
        for (const auto& kind : ModelKind::all()) {
            m_state.modelReadings[kind.rawValue] = { { { "5 hours", 40, kNow + Seconds(3'600), std::nullopt },
                                                         { "7 days", 70, kNow + Seconds(2 * 86'400), std::nullopt } },
                kNow - Seconds(60), kNow - Seconds(60), true };
            m_state.connected.insert(kind.rawValue);
        }
        LocalUsageLedger ledger(LocalUsageTool::codex);
        // Rates are handed over newest first, 900 s apart, reaching back about 20.8 days.
        for (int i = 0; i < 2'000; ++i)
            ledger.recordRate({ kNow - Seconds(i * 900), 50, kNow + Seconds(86'400), 10'080 });
        m_ledger = std::make_shared<const LocalUsageHourIndex>(ledger);
    }
    ~InsightFixture() { ModelKind::setClaudeAccounts({}); }
    std::vector<ModelInsights> make(std::uint64_t version) { return ModelInsights::makeAll(sources(version), kNow); }
    ModelInsightsCache::List cached(std::uint64_t version, Date now) { return m_minute.all(sources(version), now); }

private:
    ModelInsightSources sources(std::uint64_t version)
    {
        // `m_rows` never changes; the version alone tells the cache whether to derive the samples
        // again. The sources returned capture `this`, so they must not outlive the fixture.
        m_cache.update(m_rows, version);
        return { m_state, [](const ModelKind&) { return true; }, m_cache,
            { [this](LocalUsageTool tool) { return tool == LocalUsageTool::codex ? m_ledger : nullptr; },
                [](LocalUsageTool) { return true; } } };
    }

    std::vector<QuotaObservation> m_rows;
    AppModelState m_state;
    ModelSampleCache m_cache;
    ModelInsightsCache m_minute;
    std::shared_ptr<const LocalUsageHourIndex> m_ledger;
};

void insightsNewRows(benchmark::State& state)
{
    InsightFixture fixture;
    std::uint64_t version = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.make(++version));
}
BENCHMARK(insightsNewRows)->Unit(benchmark::kMillisecond);

void insightsCachedRows(benchmark::State& state)
{
    InsightFixture fixture;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.make(1));
}
BENCHMARK(insightsCachedRows)->Unit(benchmark::kMillisecond);

// A second make in the same minute (kNow is 40 s into its minute) over the same rows: the key is
// built and compared, nothing else.
void insightsSameMinute(benchmark::State& state)
{
    InsightFixture fixture;
    fixture.cached(1, kNow);
    // Ten seconds on is second 50 of the same minute; an offset of 20 s or more would reach the
    // next minute and miss the cache.
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.cached(1, kNow + Seconds(10)));
}
BENCHMARK(insightsSameMinute)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtCoreBenchmarks(argc, argv);
}
