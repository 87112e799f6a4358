#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Calendar.h"
#include "Tallyvane/Weather/Widgets/WeatherContext.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherParser.h"

// Real service answers of the weather core's test data, parsed by the program's own parsers, for
// the places the page tests draw: Berlin (Bright Sky and MET Norway), Washington (NWS, with its
// alerts) and places in the southern summer, one of them across the date line, one in a zone half
// an hour off the hour.
namespace pagefixtures {

using namespace tallyvane;

inline std::string sample(const std::string& name)
{
    const auto folder = std::filesystem::path(TALLYVANE_TEST_DATA)
                            .parent_path()
                            .parent_path()
                            .parent_path()
                            .parent_path()
                            .parent_path()
        / "WeatherCore" / "tests" / "data";
    std::ifstream file(folder / name, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing sample " + name);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

inline const Place kBerlin { "Berlin", 52.52, 13.405 };
inline const Place kWashington { "Washington", 38.8894, -77.0352 };
inline const Place kSydney { "Sydney", -33.8688, 151.2093 };
inline const Place kApia { "Apia", -13.8333, -171.7667 }; // UTC+13: across the date line from UTC
inline const Place kAdelaide { "Adelaide", -34.9285, 138.6007 }; // UTC+10:30 in summer

// Bright Sky's Berlin week of 2025-09-18, fetched as it starts.
inline SourceForecast berlinBrightSky()
{
    return WeatherParser::brightSky(sample("brightsky_berlin_multiday.json"), Date {} + Seconds(1758153600));
}

// The NWS hourly forecast for Washington from 2026-02-06 16:00 EST, with the pynws alerts sample
// (two flood watches of 2019) moved onto the forecast's first day: the only alert answer there is.
inline SourceForecast washingtonNWS()
{
    const Date fetched = Date {} + Seconds(1770411600); // 2026-02-06T21:00:00Z
    auto forecast = WeatherParser::nws(sample("nws_hourly_washington.json"), fetched);
    const Date alertsNow = Date {} + Seconds(1576900000); // 2019-12-21, while the watches ran
    auto alerts = WeatherParser::nwsAlerts(sample("nws_alerts_2features.json"), alertsNow);
    const Seconds shift = fetched - alertsNow;
    for (auto& alert : alerts) {
        alert.effective += shift;
        alert.expires += shift;
    }
    forecast.alerts = alerts;
    return forecast;
}

// MET Norway's 79-entry answer (hourly, then 6-hourly) with its times moved from May 2022 to
// January 2026, so that a southern place is in its summer; the values are as served.
inline SourceForecast summerMetNorway()
{
    const Date original = Date {} + Seconds(1652907600); // 2022-05-18T21:00:00Z
    const Date moved = Date {} + Seconds(1768424400); // 2026-01-14T21:00:00Z
    auto forecast = WeatherParser::metNorway(sample("metno_complete_79entries.json"), original);
    for (auto& point : forecast.points)
        point.time += moved - original;
    forecast.fetchedAt = moved;
    forecast.issuedAt = std::nullopt;
    return forecast;
}

inline WeatherContext context(const Place& place, const char* zone, Date now)
{
    WeatherContext context;
    context.place = place;
    context.calendar = *Calendar::named(zone);
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = now;
    return context;
}

} // namespace pagefixtures
