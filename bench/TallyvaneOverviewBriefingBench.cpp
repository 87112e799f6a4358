// One full overview briefing over maximal stores: three current forecasts of 240 hours with
// alerts, 30 days of gauge buckets (a day of minutes, hourly before) with twenty metrics each,
// 90 days of traffic buckets, a day of connectivity checks and traffic samples, 300 applications,
// four providers with 2,000 allowance samples each, and two ledgers of 14 days holding about
// 50,000 buckets together.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "Tallyvane/Overview/tests/BriefingFixture.h"
#include "bench/QtCoreBenchmarkMain.h"

using namespace tallyvane;
using namespace tallyvane::briefingfixture;

namespace {

// Fills the stores by fixed formulas counted from the stores' own now, so each run of the program
// briefs the same data. The time loops count down to now, which appends the entries oldest first.
FakeStores maximalStores()
{
    FakeStores stores;
    const auto now = stores.now;
    stores.place = Place { "Springfield, Illinois", 39.8, -89.6 };
    const std::array sources { WeatherSource::metNorway, WeatherSource::openMeteo, WeatherSource::nws };
    for (const auto source : sources) {
        SourceForecast forecast;
        forecast.source = source;
        forecast.fetchedAt = now;
        for (int i = 0; i < 240; ++i) {
            ForecastPoint point;
            point.time = wholeHour(now) + hours(i);
            point.temperature = 15 + i % 10;
            // Steps by 7 modulo 100, so i = 15 gives 5; the values visit all of 0 to 99 before
            // they repeat.
            point.rainChance = double(i * 7 % 100);
            point.gustKph = double(i % 60);
            point.clearSkyUV = double(i % 12);
            point.condition = "partly cloudy";
            forecast.points.push_back(point);
        }
        PublicWeatherAlert alert;
        alert.title = "Heat Advisory";
        alert.expires = now + hours(5);
        forecast.alerts = std::vector { alert };
        stores.forecasts.push_back(forecast);
    }

    std::map<std::string, double> metrics;
    for (int m = 0; m < 14; ++m)
        metrics[fmt::format("metric.{}", m)] = m;
    // Six named metrics join the fourteen numbered ones to make twenty. insert would leave an
    // existing key alone, but none of these names clash.
    metrics.insert({ { "cpu.total", 30 }, { "memory.swap", kGiB }, { "wifi.rssi", -60 }, { "storage.important", 50e9 },
        { "battery.charge", 80 }, { "battery.external", 1 } });
    // Ends at 25 hours back, where the minute loop takes over at 24, so the two ranges do not
    // overlap: 696 hourly calls, then 1,440 by the minute.
    for (int hour = 30 * 24; hour > 24; --hour)
        stores.gauge(now - hours(hour), metrics, 3600);
    for (int minute = 24 * 60; minute > 0; --minute) {
        // Only this metric changes from minute to minute. 97 shares no factor with 60, so the
        // pattern does not line up with the hours.
        metrics["cpu.total"] = double(minute % 97);
        stores.gauge(now - Seconds(minute * 60.0), metrics);
    }
    // Copied after the loop, so cpu.total holds the value of the last minute, 1 % 97 = 1, and not
    // the 30 set at first.
    stores.latest = SystemReadings::Values(metrics.begin(), metrics.end());

    std::vector<TrafficBucket> traffic;
    for (int hour = 90 * 24; hour > 24; --hour)
        traffic.push_back({ now - hours(hour), 3600, 1e6, 2e5, 3600 });
    for (int minute = 24 * 60; minute > 0; --minute)
        traffic.push_back({ now - Seconds(minute * 60.0), 60, 1e4 * (minute % 13), 1e3, 60 });
    // The vector is moved from and not used again; it held 2,136 hourly and 1,440 minute buckets.
    stores.traffic = TrafficArchive(std::move(traffic), now);
    std::deque<TrafficSample> samples;
    // One sample every two seconds, 43,200 in all.
    for (int second = 86'400; second > 0; second -= 2)
        samples.push_back({ now - Seconds(second), 1e4, 1e3, 2e4, 2e3 });
    stores.history.setSamples(samples);
    // The last field is false where the minute is a multiple of 97, which happens 14 times in the
    // day.
    for (int minute = 24 * 60; minute > 0; --minute)
        stores.checks.push_back({ now - Seconds(minute * 60.0), 20.0 + minute % 30, minute % 97 != 0 });
    for (int i = 0; i < 200; ++i) {
        AppBandwidth row;
        row.displayName = fmt::format("app-{}", i);
        row.download24h = 1000 * i;
        stores.apps.push_back(row);
    }
    // Even i gives Sleep and odd i Wake, so the list opens with Sleep and closes with Wake at i =
    // 59.
    for (int i = 0; i < 60; ++i)
        stores.events.push_back({ now - hours(30) + hours(i * 0.5), i % 2 ? "Wake" : "Sleep", "" });

    ProcessUsageSnapshot snapshot;
    // i % 17 gives only 17 different values over 300 applications, so many tie on that figure,
    // while the shifted ones grow with i and stay distinct.
    for (int i = 0; i < 300; ++i)
        snapshot.apps.push_back({ fmt::format("Application {}", i), double(i % 17), std::uint64_t(i) << 20,
            std::uint64_t(i) << 21, 3, { { "language server", 1, 0.1, 0, std::uint64_t(i) << 18, true } } });
    stores.processes = snapshot;
    stores.recentCPU = { { now - Seconds(5), 30 } };

    stores.threeProviders(2000, 0.015);

    for (const auto tool : kLocalUsageTools) {
        LocalUsageLedger ledger(tool);
        // 336 hours of 75 slots make 25,200 buckets per ledger.
        for (int hour = 0; hour < 14 * 24; ++hour)
            for (int slot = 0; slot < 75; ++slot) {
                // 25 and 3 share no factor, so the 75 slots of an hour give 75 different pairs of
                // project and session: slots 0, 25 and 50 share project-0 but fall in sessions 0,
                // 1 and 2. Otherwise buckets would overwrite each other under the same key. hour /
                // 5 lets a session run over up to five hours.
                LocalUsageBucket bucket { hourNumber(now) - hour, fmt::format("project-{}", slot % 25), "model",
                    fmt::format("session-{}-{}", hour / 5, slot % 3), 1000 + slot, 0, 1000 + slot, 0, 1 };
                ledger.buckets[LocalUsageLedger::bucketKey(bucket.hour, bucket.project, bucket.model, bucket.session)]
                    = bucket;
            }
        stores.ledgers.emplace(tool, std::move(ledger));
    }
    return stores;
}

// Each briefing timed alone: the counters are percentiles over the single runs (milliseconds), the
// 99th read from 500 of them.
void fullBriefing(benchmark::State& state)
{
    const auto stores = maximalStores();
    const auto sources = stores.sources();
    state.counters["buckets"] = double(stores.ledgers.at(LocalUsageTool::codex).buckets.size()
        + stores.ledgers.at(LocalUsageTool::claude).buckets.size());
    std::vector<double> runs;
    // Room for all runs is taken up front, so push_back does not reallocate between briefings.
    runs.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The briefing is a temporary that dies at the end of this statement, so its destruction
        // falls inside the measured time.
        benchmark::DoNotOptimize(OverviewBriefing(sources, stores.now));
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // percentile and runs.back() below both rely on ascending order.
    std::sort(runs.begin(), runs.end());
    // Nearest rank: the smallest run that at least p of all runs do not exceed.
    const auto percentile = [&](double p) {
        // Ranks count from 1: for p = 0.99 and 500 runs the rank is 495, read at index 494, with
        // five runs after it. The clamp keeps the rank within 1 and the run count, and needs at
        // least one run.
        const auto rank = std::size_t(std::ceil(p * double(runs.size())));
        return runs[std::clamp<std::size_t>(rank, 1, runs.size()) - 1];
    };
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p90_ms"] = percentile(0.90);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["max_ms"] = runs.back();
}
// The fixed count gives the 99th percentile its five slower runs; with 100 iterations a single
// outlier would be all that lies above it.
BENCHMARK(fullBriefing)->Unit(benchmark::kMillisecond)->Iterations(500);

// The floor to compare with: the same construction over stores left as FakeStores makes them, so
// what remains is the cost that does not come from the data added above.
void emptyBriefing(benchmark::State& state)
{
    const FakeStores stores;
    const auto sources = stores.sources();
    for (auto _ : state)
        benchmark::DoNotOptimize(OverviewBriefing(sources, stores.now));
}
BENCHMARK(emptyBriefing)->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmarks have registered themselves by now through static initialisers, so nothing is
// listed here.
int main(int argc, char** argv)
{
    return runQtCoreBenchmarks(argc, argv);
}
