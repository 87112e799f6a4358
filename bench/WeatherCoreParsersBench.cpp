// Each forecast and air-quality parser on its largest real sample (WeatherCore/tests/data), in
// bytes per second; the parsers run twice per answer (body check of the cached GET, then the
// read). The target is a 200 KB body in under 3 ms. Formats without a real sample (CAMS,
// WeatherMetro) run on the tests' hand-made bodies.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "WeatherCore/AirQualityParsers.h"
#include "WeatherCore/OpenMeteo.h"
#include "WeatherCore/PirateWeatherParser.h"
#include "WeatherCore/VisualCrossingParser.h"
#include "WeatherCore/WeatherAPIConnector.h"
#include "WeatherCore/WeatherAPIParser.h"
#include "WeatherCore/WeatherParser.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// The timed parsers work on text held in memory: this loads a recorded answer, and the larger or
// wrapped bodies are built as JSON and dumped before anything is measured. Each benchmark then
// hands its body and a lambda holding a fixed clock to run, which parses once untimed and then in
// the timed loop. The clocks are constants so that results do not change with the day of the run.
// A file that cannot be opened comes back as an empty string, without an error here.
std::string sample(const std::string& name)
{
    // Two steps up from this source file is the project root, so the samples are found in the
    // source tree and not beside the binary.
    const auto folder = std::filesystem::path(__FILE__).parent_path().parent_path() / "WeatherCore/tests/data";
    std::ifstream file(folder / name, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// The parser's type is a template parameter, so the timed loop calls the lambda directly, without
// the indirection of a std::function.
template <class Parse> void run(benchmark::State& state, const std::string& body, Parse parse)
{
    parse(body); // a sample the parser refuses would measure the wrong path
    // Timing starts when this loop is entered, so reading files and building bodies beforehand
    // cost nothing in the result.
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(body));
    // After the loop iterations() holds the number of passes made: 1,000 passes over a
    // 200,000-byte body count as 200,000,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["bytes"] = static_cast<double>(body.size());
}

// The MET Norway sample's entries repeated an hour apart until the body reaches 200 KB.
std::string metNorwayOf200KB()
{
    json document = json::parse(sample("metno_complete_79entries.json"));
    auto& series = document["properties"]["timeseries"];
    // A copy, because series refers into the document that grows below; iterating over series
    // itself while appending would use invalidated iterators.
    const json entries = series;
    // Size is measured on the dumped text, so the body ends past 200,000 bytes by less than one
    // round of entries. The sample needs at least one entry, or the size would never grow.
    for (int copy = 1; document.dump().size() < 200'000; ++copy) {
        for (json entry : entries) {
            // The remainder keeps the day to one digit, as the fixed "0" before it requires: copy
            // 1 gives day 02, copy 8 gives 09 and copy 9 returns to 01.
            entry["time"] = "2022-06-0" + std::to_string(copy % 9 + 1) + "T00:00:00Z";
            series.push_back(entry);
        }
    }
    return document.dump();
}

// Equal to the "requested" coordinates in the WeatherMetro body; change both together.
const Place kBerlin { "Berlin", 52.52, 13.405 };

} // namespace

static void metNorway(benchmark::State& state)
{
    run(state, sample("metno_complete_79entries.json"),
        [](const std::string& b) { return WeatherParser::metNorway(b, dateFromUnixSeconds(1'652'908'000)); });
}
BENCHMARK(metNorway);

static void metNorway200KB(benchmark::State& state)
{
    run(state, metNorwayOf200KB(),
        [](const std::string& b) { return WeatherParser::metNorway(b, dateFromUnixSeconds(0)); });
}
BENCHMARK(metNorway200KB);

static void brightSky(benchmark::State& state)
{
    run(state, sample("brightsky_berlin_multiday.json"),
        [](const std::string& b) { return WeatherParser::brightSky(b, dateFromUnixSeconds(0)); });
}
BENCHMARK(brightSky);

static void nwsHourly(benchmark::State& state)
{
    run(state, sample("nws_hourly_washington.json"),
        [](const std::string& b) { return WeatherParser::nws(b, dateFromUnixSeconds(0)); });
}
BENCHMARK(nwsHourly);

static void nwsAlerts(benchmark::State& state)
{
    run(state, sample("nws_alerts_2features.json"),
        [](const std::string& b) { return WeatherParser::nwsAlerts(b, dateFromUnixSeconds(1'576'886'400)); });
}
BENCHMARK(nwsAlerts);

static void openMeteoForecast(benchmark::State& state)
{
    const auto now = dateFromUnixSeconds(1'770'419'400);
    run(state, sample("openmeteo_forecast_legacy_keys.json"),
        [now](const std::string& b) { return OpenMeteo::parseForecast(b, now, now); });
}
BENCHMARK(openMeteoForecast);

// The real sample was asked without unixtime; its time is set to one the parser reads.
static void openMeteoAirQuality(benchmark::State& state)
{
    json document = json::parse(sample("openmeteo_air_quality_iso_time.json"));
    document["current"]["time"] = 1'791'028'800; // 2026-10-03 12:00 UTC
    const Place enschede { "Enschede", 52.3, 6.9 };
    // Capturing by reference is fine because run finishes before enschede goes out of scope. The
    // clock is 600 seconds after the time set above.
    run(state, document.dump(), [&](const std::string& b) {
        return OpenMeteo::parseAirQuality(b, enschede, dateFromUnixSeconds(1'791'029'400));
    });
}
BENCHMARK(openMeteoAirQuality);

static void pirateWeather(benchmark::State& state)
{
    const auto now = dateFromUnixSeconds(1'770'413'400);
    run(state, sample("pirateweather_nyc.json"),
        [now](const std::string& b) { return PirateWeatherParser::parse(b, now, now); });
}
BENCHMARK(pirateWeather);

static void visualCrossing(benchmark::State& state)
{
    const auto now = dateFromUnixSeconds(1'704'367'200);
    run(state, sample("visualcrossing_bordils.json"),
        [now](const std::string& b) { return VisualCrossingParser::parse(b, now, now); });
}
BENCHMARK(visualCrossing);

static void weatherAPI(benchmark::State& state)
{
    const auto now = dateFromUnixSeconds(1'630'105'800);
    run(state, sample("weatherapi_1day_aqi.json"),
        [now](const std::string& b) { return WeatherAPIParser::parse(b, now, now); });
}
BENCHMARK(weatherAPI);

static void weatherAPIEnvelope(benchmark::State& state)
{
    const auto now = dateFromUnixSeconds(1'630'105'800);
    // The sample is parsed first so that it nests as an object under "data"; passed as text it
    // would become one quoted string. The clock is ten minutes after upstreamFetchedAt.
    const std::string body = json {
        { "upstreamFetchedAt", "2021-08-27T23:00:00Z" }, { "data", json::parse(sample("weatherapi_1day_aqi.json")) }
    }.dump();
    run(state, body, [now](const std::string& b) { return WeatherAPIConnector::parseEnvelope(b, now); });
}
BENCHMARK(weatherAPIEnvelope);

static void openWeatherAirQuality(benchmark::State& state)
{
    const std::string body = json {
        { "upstreamFetchedAt", "2021-01-25T18:15:00Z" },
        { "data", json::parse(sample("openweather_air_pollution_london.json")) }
    }.dump();
    // Five minutes after the upstreamFetchedAt in the body.
    run(state, body,
        [](const std::string& b) { return OpenWeatherAirQualityParser::parse(b, dateFromUnixSeconds(1'611'598'800)); });
}
BENCHMARK(openWeatherAirQuality);

static void camsAirQuality(benchmark::State& state)
{
    // A double, so the times derived from it are written with a decimal point, as 1772366400.0.
    constexpr double run0 = 1'772'366'400;
    json list = json::array();
    // Counting down puts the oldest hour first: k = 23 gives run0 - 86,400 and k = 0 gives run0 -
    // 3,600, which makes 24 hourly entries ending one hour before the run.
    for (int k = 23; k >= 0; --k)
        list.push_back({ { "dt", run0 - 3600 - k * 3600.0 },
            { "components",
                { { "pm2_5", 12 }, { "pm10", 20 }, { "co", 300 }, { "o3", 60 }, { "no2", 20 }, { "so2", 5 } } } });
    const std::string body = json {
        { "source", "cams_global" }, { "license", "CC-BY-4.0" }, { "upstreamFetchedAt", "2026-03-01T12:20:00Z" },
        { "model",
            { { "temporal_resolution_seconds", 3600 }, { "update_interval_seconds", 43200 },
                { "chunk_time_length", 26 }, { "last_run_initialisation_time", run0 },
                { "last_run_availability_time", run0 + 1800 }, { "last_run_modification_time", run0 + 1800 },
                { "data_end_time", run0 + 5 * 86'400 } } },
        { "data", { { "coord", { { "lat", 52.4 }, { "lon", 13.6 } } }, { "list", list } } }
    }.dump();
    run(state, body, [](const std::string& b) {
        // Half an hour after run0, the same instant as the availability time in the body, which
        // leaves the newest entry 90 minutes old.
        return CAMSAirQualityParser::parse(b, kBerlin, dateFromUnixSeconds(1'772'368'200));
    });
}
BENCHMARK(camsAirQuality);

static void weatherMetroAirQuality(benchmark::State& state)
{
    const std::string body = json {
        { "source", "weathermetro" }, { "scale", "US-AQI-0-500" }, { "upstreamFetchedAt", "2026-03-01T12:20:00Z" },
        { "validAt", "2026-03-01T12:00:00Z" }, { "usAQI", 42 }, { "timezone", "Europe/Berlin" },
        { "requested", { { "lat", 52.52 }, { "lon", 13.405 } } }, { "grid", { { "lat", 52.5 }, { "lon", 13.4 } } },
        { "pollutants", { { "pm2_5", 9.5 }, { "ozone", 61 } } }
    }.dump();
    run(state, body, [](const std::string& b) {
        // This instant is 12:30 UTC on the body's day: ten minutes after upstreamFetchedAt and
        // thirty after validAt. Moving one of the three changes the ages the parser is given.
        return WeatherMetroAirQualityParser::parse(b, kBerlin, dateFromUnixSeconds(1'772'368'200));
    });
}
BENCHMARK(weatherMetroAirQuality);

BENCHMARK_MAIN();
