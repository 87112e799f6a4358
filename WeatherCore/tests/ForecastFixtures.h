/*
 * Builds forecast records from the few values a test cares about and leaves the other members at
 * their defaults. hourly() builds on combined() to make a series, while point() and forecast()
 * make one source's data.
 */
#pragma once

#include <string>
#include <vector>

#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/SourceForecast.h"

// Small builders for forecasts and consensus points in the analysis tests.
namespace fixtures {

inline tallyvane::ForecastPoint point(tallyvane::Date time, double temperature, std::string condition = "Unknown")
{
    tallyvane::ForecastPoint p;
    p.time = time;
    p.temperature = temperature;
    p.condition = std::move(condition);
    return p;
}

inline tallyvane::SourceForecast forecast(
    tallyvane::WeatherSource source, tallyvane::Date fetchedAt, std::vector<tallyvane::ForecastPoint> points)
{
    tallyvane::SourceForecast f;
    f.source = source;
    f.fetchedAt = fetchedAt;
    f.points = std::move(points);
    return f;
}

// Low and high equal the temperature, as with a single contributor, so a test that needs a spread
// between sources must set them afterwards.
inline tallyvane::CombinedPoint combined(tallyvane::Date time, double temperature)
{
    tallyvane::CombinedPoint p;
    p.time = time;
    p.temperature = temperature;
    p.low = temperature;
    p.high = temperature;
    p.condition = "Clear";
    p.contributors = 1;
    return p;
}

// Consecutive hourly consensus points from `start`, one per temperature.
inline std::vector<tallyvane::CombinedPoint> hourly(tallyvane::Date start, const std::vector<double>& temperatures)
{
    std::vector<tallyvane::CombinedPoint> series;
    // Point i lies i times 3,600 seconds after start: three temperatures from 06:00 give 06:00,
    // 07:00 and 08:00. An empty list gives an empty series.
    for (std::size_t i = 0; i < temperatures.size(); ++i)
        series.push_back(combined(start + tallyvane::Seconds(3600.0 * double(i)), temperatures[i]));
    return series;
}

} // namespace fixtures
