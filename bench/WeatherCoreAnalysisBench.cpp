// The analysis hot paths: the consensus over many sources, one day of sunrise and sunset, and
// the good-time search over three days.
#include <benchmark/benchmark.h>

#include <cmath>

#include "MeterCore/Calendar.h"
#include "WeatherCore/GoodTimes.h"
#include "WeatherCore/SolarCycle.h"
#include "WeatherCore/WeatherBlend.h"

using namespace tallyvane;

namespace {

const Date kNow = dateFromUnixSeconds(1'777'634'700); // 2026-05-01 11:25 UTC

// Ten current sources of 240 hourly points with every field, varied per source and hour.
std::vector<SourceForecast> tenSources()
{
    const char* conditions[] = { "Partly cloudy", "lightrain", "Overcast", "clearsky_day", "Showers" };
    std::vector<SourceForecast> forecasts;
    int s = 0;
    for (const auto source : kAllWeatherSources) {
        SourceForecast forecast;
        forecast.source = source;
        forecast.fetchedAt = kNow - Seconds(600);
        forecast.issuedAt = kNow - Seconds(3600); // keeps gfs current; gdps never is
        const Date first = dateFromUnixSeconds(std::floor(unixSeconds(kNow) / 3600) * 3600);
        for (int h = 0; h < 240; ++h) {
            ForecastPoint p;
            p.time = first + Seconds(3600.0 * h);
            p.temperature = 12 + 6 * std::sin(h / 4.0) + s * 0.3;
            p.condition = conditions[(h + s) % 5];
            p.windKph = 10 + (h + s) % 7;
            p.rainChance = (h * 7 + s * 11) % 100;
            p.rainMm = ((h + s) % 4) * 0.3;
            p.apparentTemperature = p.temperature - 1;
            p.humidity = 0.6;
            p.pressureHpa = 1012 + s;
            p.dewPointC = 6;
            p.windDirection = (h * 13 + s * 30) % 360;
            p.gustKph = 20 + s;
            p.cloudPercent = (h * 5 + s * 9) % 100;
            p.clearSkyUV = h % 24 > 6 && h % 24 < 18 ? 5 : 0;
            forecast.points.push_back(p);
        }
        forecasts.push_back(std::move(forecast));
        ++s;
    }
    return forecasts;
}

void BM_Combine10Sources240Hours(benchmark::State& state)
{
    const auto forecasts = tenSources();
    for (auto _ : state) {
        auto series = WeatherBlend::combine(forecasts, kNow, 240);
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(BM_Combine10Sources240Hours)->Unit(benchmark::kMicrosecond);

void BM_SunriseSunsetOneDay(benchmark::State& state)
{
    const auto berlin = *Calendar::named("Europe/Berlin");
    for (auto _ : state) {
        auto times = SolarCycle::sunriseSunset(kNow, berlin, 52.52, 13.405);
        benchmark::DoNotOptimize(times);
    }
}
BENCHMARK(BM_SunriseSunsetOneDay)->Unit(benchmark::kMicrosecond);

void BM_GoodTimes72Hours(benchmark::State& state)
{
    auto series = WeatherBlend::combine(tenSources(), kNow, 240);
    // Daylight and light wind leave several windows each day, so the selection has work to do.
    const WeatherInsights::Criteria criteria { true, false, true, false, false };
    const auto daylight = [](Date d) { return SolarCycle::isDaylight(d, 52.52, 13.405); };
    for (auto _ : state) {
        auto windows
            = WeatherInsights::goodTimes(series, kNow, static_cast<int>(state.range(0)), criteria, daylight, 5, 72);
        benchmark::DoNotOptimize(windows);
        state.counters["windows"] = double(windows.size());
    }
}
BENCHMARK(BM_GoodTimes72Hours)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
