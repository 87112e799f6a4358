// One whole weather fetch over an in-memory transport serving the real samples
// (WeatherCore/tests/data): MET Norway, Bright Sky with the DWD station file, Open-Meteo, the NWS
// point, hourly forecast and alerts, and the airport observation. Cold: a new client, every
// answer from the transport. Warm: the same client, every answer from its response cache. The
// global model's transport refuses at once, so GFS costs only its refusal and no spacing wait.
// Also the time the client's lock is held by persisting, on the cache a walk leaves and on a full
// cache (7.75 MB): the bounding of cache and cool-downs, and the snapshot of both for the file
// (a pointer per shared entry), against writing the file, which happens outside the lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "WeatherCore/WeatherClient.h"

using namespace tallyvane;

namespace {

std::string sample(const std::string& name)
{
    const auto folder = std::filesystem::path(__FILE__).parent_path().parent_path() / "WeatherCore/tests/data";
    std::ifstream file(folder / name, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

const Place kWashington { "Washington", 38.8894, -77.0352 };
const std::set<WeatherSource> kAllSources { WeatherSource::metNorway, WeatherSource::brightSky,
    WeatherSource::openMeteo, WeatherSource::nws, WeatherSource::gfs };

// Answers of 250,000 bytes that fill the cache to its bound.
const std::string kFillPrefix = "https://fill.example.org/";

WeatherClient::Transport samplesTransport(std::size_t& requests)
{
    static const std::vector<std::pair<std::string, std::string>> routes {
        { "https://api.met.no/", sample("metno_complete_79entries.json") },
        { "https://api.brightsky.dev/", sample("brightsky_berlin_multiday.json") },
        { "https://opendata.dwd.de/", sample("dwd/MOSMIX_L_P0036.kmz") },
        { "https://api.open-meteo.com/", sample("openmeteo_forecast_legacy_keys.json") },
        { "https://api.weather.gov/points/", sample("nws_points_washington.json") },
        { "https://api.weather.gov/gridpoints/", sample("nws_hourly_washington.json") },
        { "https://api.weather.gov/alerts", sample("nws_alerts_2features.json") },
        { "https://aviationweather.gov/", sample("metar_KLAX_KJFK_KORD.json") },
    };
    static const std::string fillBody(250'000, '7');
    return [&requests](const HttpRequest& request, const std::set<std::string>&, std::int64_t, std::stop_token) {
        ++requests;
        if (request.url.starts_with(kFillPrefix))
            return HttpResponse { 200, { { "ETag", "\"x\"" } }, fillBody };
        for (const auto& [prefix, body] : routes) {
            if (request.url.starts_with(prefix))
                return HttpResponse { 200, {}, body };
        }
        return HttpResponse { 404, {}, {} };
    };
}

ManualClock& sampleClock()
{
    static ManualClock clock(dateFromUnixSeconds(1'770'419'400)); // 2026-02-06 23:10 UTC
    return clock;
}

std::shared_ptr<GlobalForecastClient> refusingGlobal()
{
    return std::make_shared<GlobalForecastClient>(
        std::nullopt, sampleClock(),
        [](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) -> HttpResponse {
            throw TransportError(TransportError::Kind::connection, "offline");
        },
        0);
}

std::unique_ptr<WeatherClient> makeClient(
    std::optional<std::filesystem::path> file, std::size_t& requests, const Clock& clock = sampleClock())
{
    return std::make_unique<WeatherClient>(std::move(file), clock, samplesTransport(requests),
        std::shared_ptr<SupplementalForecastCache> {},
        std::map<WeatherSource, std::shared_ptr<SupplementalForecastCache>> {}, WeatherServiceConfiguration {},
        std::nullopt, std::nullopt, refusingGlobal());
}

// Cold: a new client for every walk, set up outside the timing; warm: one client whose cache a
// first walk filled.
void wholeWalk(benchmark::State& state, bool cold)
{
    std::size_t requests = 0;
    auto client = makeClient(std::nullopt, requests);
    if (!cold)
        client->fetch(kWashington, kAllSources, true);
    requests = 0;
    std::size_t forecasts = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            client = makeClient(std::nullopt, requests);
            state.ResumeTiming();
        }
        forecasts = client->fetch(kWashington, kAllSources, true, [](const WeatherResult&) {}).forecasts.size();
    }
    state.counters["forecasts"] = double(forecasts);
    state.counters["requestsPerWalk"] = double(requests) / double(state.iterations());
}
BENCHMARK_CAPTURE(wholeWalk, cold, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wholeWalk, warm, false)->Unit(benchmark::kMillisecond);

// A client after one whole walk; with `full`, 32 answers of 250,000 bytes with a validator
// follow, one second apart, of which the byte bound keeps the newest 31 (7.75 MB).
struct WalkedClient {
    ManualClock clock { sampleClock().now() };
    std::size_t requests = 0; // of the walk
    std::unique_ptr<WeatherClient> client;

    WalkedClient(std::optional<std::filesystem::path> file, bool full)
        : client(makeClient(std::move(file), requests, clock))
    {
        client->fetch(kWashington, kAllSources, true);
        const std::size_t walkRequests = requests;
        for (int i = 0; full && i < 32; ++i) {
            clock.advance(Seconds(1));
            client->get(
                kFillPrefix + std::to_string(i), { "fill.example.org" }, false, [](std::string_view, Date) {}, 1e6);
        }
        requests = walkRequests;
    }

    void counters(benchmark::State& state) const
    {
        std::size_t cacheBytes = 0;
        const auto cache = client->cache();
        for (const auto& [url, response] : cache)
            cacheBytes += response->data.size();
        state.counters["persistsPerWalk"] = double(requests);
        state.counters["entries"] = double(cache.size());
        state.counters["cacheBytes"] = double(cacheBytes);
    }
};

// A cold walk persists once per network outcome. Under the lock each persist bounds the cache and
// the cool-downs (measured here on a client without a file, which takes no snapshot) ...
void lockHeldByPersistBounding(benchmark::State& state)
{
    const WalkedClient walked(std::nullopt, state.range(0) != 0);
    for (auto _ : state)
        walked.client->persist();
    walked.counters(state);
}
BENCHMARK(lockHeldByPersistBounding)->ArgName("fullCache")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ... and takes the snapshot for the file, the same copy cache() and retries() take.
void lockHeldByPersistSnapshot(benchmark::State& state)
{
    const WalkedClient walked(std::nullopt, state.range(0) != 0);
    for (auto _ : state) {
        auto cache = walked.client->cache();
        auto retries = walked.client->retries();
        benchmark::DoNotOptimize(cache);
        benchmark::DoNotOptimize(retries);
    }
    walked.counters(state);
}
BENCHMARK(lockHeldByPersistSnapshot)->ArgName("fullCache")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a persist costs in all, writing the two files after the lock is let go.
void writeWalkCacheFiles(benchmark::State& state)
{
    static const auto folder = makeTemporaryFolder("weather-fetch-bench-");
    const WalkedClient walked(folder / "http-weather.json", state.range(0) != 0);
    for (auto _ : state)
        walked.client->persist();
    state.counters["fileBytes"] = double(std::filesystem::file_size(folder / "http-weather.json"));
}
BENCHMARK(writeWalkCacheFiles)->ArgName("fullCache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
