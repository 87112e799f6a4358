// The weather client's response cache at its bounds (32 entries, 8,000,000 body bytes): persist
// writes it, start-up reads it back. Also the supplemental cache's state file round trip.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Clock.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "WeatherCore/SupplementalForecastCache.h"
#include "WeatherCore/WeatherClient.h"

using namespace tallyvane;

namespace {

std::filesystem::path scratchFolder()
{
    // Made once on the first call, so every benchmark in the process writes below the same folder
    // and the shared client's path stays valid.
    static const auto folder = makeTemporaryFolder("weather-bench-");
    return folder;
}

// JSON-like text of the given size, so Base64 sees realistic bytes.
std::string forecastLikeBody(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string body = "{\"t\":[";
    // Each turn adds four bytes ("7.3,") and stops within eight bytes of the target. For 250,000
    // the text grows from 6 to 249,994 bytes.
    while (body.size() + 8 < size)
        body += std::to_string(digit(random)) + "." + std::to_string(digit(random)) + ",";
    // Pads with zeros to two bytes short (249,998), and the closing "]}" makes the size exact. A
    // size under 8 would cut into the opening text.
    body.resize(size - 2, '0');
    return body + "]}";
}

// A client whose cache holds 32 answers of 250,000 bytes, saved to `file`.
WeatherClient& fullClient(const std::filesystem::path& file)
{
    // The statics outlive each call, and the clock, declared first, is destroyed after the client.
    // Only the first call's `file` counts: later calls get the same client whatever path they
    // pass.
    static ManualClock clock;
    static std::size_t next = 0;
    static WeatherClient client(
        file, clock, [](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) {
            // The running seed gives each answer a different body.
            return HttpResponse { 200, { { "ETag", "\"x\"" } }, forecastLikeBody(250'000, unsigned(next++)) };
        });
    // The library may enter a benchmark function several times, so the fill runs only while the
    // cache is empty.
    if (client.cache().empty()) {
        for (int i = 0; i < 32; ++i) {
            client.get(
                "https://api.met.no/f?n=" + std::to_string(i), { "api.met.no" }, false, [](std::string_view, Date) {},
                1800);
            clock.advance(Seconds(1));
        }
    }
    return client;
}

void persistFullCache(benchmark::State& state)
{
    const auto file = scratchFolder() / "http-weather.json";
    auto& client = fullClient(file);
    for (auto _ : state)
        client.persist();
    state.counters["entries"] = double(client.cache().size());
    state.counters["fileBytes"] = double(std::filesystem::file_size(file));
}
BENCHMARK(persistFullCache)->Unit(benchmark::kMillisecond);

void decodeFullCacheAtStart(benchmark::State& state)
{
    const auto file = scratchFolder() / "http-weather.json";
    // Puts the file in place before timing, also when a filter runs this benchmark alone.
    fullClient(file).persist();
    ManualClock clock;
    std::size_t entries = 0;
    for (auto _ : state) {
        WeatherClient client(file, clock,
            [](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) -> HttpResponse {
                // No answer can come from the transport, so the entries counted below come from
                // the file.
                throw std::logic_error("offline");
            });
        entries = client.cache().size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(decodeFullCacheAtStart)->Unit(benchmark::kMillisecond);

// Twelve places with 240 hourly points each: the largest state the cache keeps.
void supplementalStateRoundTrip(benchmark::State& state)
{
    SupplementalForecastCache::State full;
    full.month = "2026-5";
    full.calls = 120;
    for (int place = 0; place < 12; ++place) {
        SourceForecast forecast;
        forecast.source = WeatherSource::apple;
        forecast.fetchedAt = dateFromUnixSeconds(1.78e9 + place);
        for (int hour = 0; hour < 240; ++hour) {
            // The values are positional, so their order must follow ForecastPoint's.
            forecast.points.push_back(ForecastPoint { forecast.fetchedAt + Seconds(3600.0 * hour), 11.5, 14.0, 30, 0.2,
                "Partly cloudy", 10.0, 0.62, 1012.4, 5.5, 250, 28, 60, 3.1 });
        }
        // Keys run from "0.000,13.405" to "11.000,13.405", so no place overwrites another; each
        // entry's second value lies three hours after its fetch.
        full.entries[std::to_string(place) + ".000,13.405"] = { forecast, forecast.fetchedAt + Seconds(10'800) };
    }
    const auto file = scratchFolder() / "apple-weather.json";
    for (auto _ : state) {
        // Each pass times both directions: writing the state, then reading at most 4,000,000 bytes
        // and parsing them back.
        AppFiles::write(full, file);
        auto back
            = nlohmann::json::parse(*AppFiles::readBytes(file, 4'000'000)).get<SupplementalForecastCache::State>();
        benchmark::DoNotOptimize(back);
    }
    state.counters["fileBytes"] = double(std::filesystem::file_size(file));
}
BENCHMARK(supplementalStateRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
