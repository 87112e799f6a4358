// A new briefing applied to the overview page on show (every 30 s while the page is open), against
// building the sections anew as a change of layout does. Stores of a typical day: a day of gauge
// and traffic minutes, three providers with samples, a week of ledger buckets.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <filesystem>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Overview/Page/OverviewView.h"
#include "Tallyvane/Overview/tests/BriefingFixture.h"
#include "bench/QtBenchmarkMain.h"

using namespace tallyvane;
using namespace tallyvane::briefingfixture;

namespace {

FakeStores typicalStores()
{
    FakeStores stores;
    const auto now = stores.now;
    std::map<std::string, double> metrics { { "cpu.total", 30 }, { "memory.swap", kGiB }, { "wifi.rssi", -60 },
        { "storage.important", 50e9 }, { "battery.charge", 80 } };
    for (int minute = 24 * 60; minute > 0; --minute) {
        metrics["cpu.total"] = double(minute % 97);
        stores.gauge(now - Seconds(minute * 60.0), metrics);
    }
    stores.latest = SystemReadings::Values(metrics.begin(), metrics.end());
    std::vector<TrafficBucket> traffic;
    for (int minute = 24 * 60; minute > 0; --minute)
        traffic.push_back({ now - Seconds(minute * 60.0), 60, 1e4 * (minute % 13), 1e3, 60 });
    stores.traffic = TrafficArchive(std::move(traffic), now);
    for (int i = 0; i < 20; ++i) {
        AppBandwidth row;
        row.displayName = fmt::format("app-{}", i);
        row.download24h = 1000 * i;
        stores.apps.push_back(row);
    }
    stores.threeProviders(200, 0.1);
    return stores;
}

struct ShownPage {
    ShownPage()
        : folder(makeTemporaryFolder("tallyvane-overview-bench-"))
        , defaults(folder / "defaults.json")
        , keeper([this] { return stores.sources(); }, clock)
        , page(OverviewView::Services { .keeper = keeper,
              .defaults = defaults,
              .probes = nullptr,
              .select = {},
              .cardContext = {},
              .icons = {},
              .appName = {},
              .confirm = {},
              .quitApplication = {},
              .openLink = {} })
    {
        page.resize(1000, 2400);
        page.show();
        QApplication::processEvents();
    }
    ~ShownPage() { std::filesystem::remove_all(folder); }

    // The next briefing: the clock moves on, the stores' figures change.
    void nextBriefing(int step)
    {
        clock.advance(Seconds(30));
        stores.latest["cpu.total"] = double(step % 90);
        keeper.invalidate();
        benchmark::DoNotOptimize(keeper.briefing());
    }

    FakeStores stores = typicalStores();
    std::filesystem::path folder;
    ManualClock clock { stores.now };
    DefaultsStore defaults;
    BriefingKeeper keeper;
    OverviewView page;
};

// The briefing is built outside the timing; what is measured is the page taking it in and drawing.
// With `newColumns` each briefing comes with a change of columns, which rebuilds the sections: what
// every briefing cost before the cards took new figures in place.
void briefings(benchmark::State& state, bool newColumns)
{
    ShownPage shown;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.nextBriefing(++step);
        state.ResumeTiming();
        if (newColumns)
            shown.page.resize(step % 2 ? 760 : 1000, 2400);
        shown.page.refresh();
        shown.page.grab();
    }
}

void briefingOnShownPage(benchmark::State& state)
{
    briefings(state, false);
}
BENCHMARK(briefingOnShownPage)->Unit(benchmark::kMillisecond);

void sectionsRebuilt(benchmark::State& state)
{
    briefings(state, true);
}
BENCHMARK(sectionsRebuilt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
