/*
 * Builds the GFS forecast from one fetch per forecast hour. gfsForecast picks a model run, takes
 * the times from forecastHours and sends each through fetchData, so cache, budget and spacing
 * apply per hour. An exception on one hour abandons the forecast, but hours already stored can be
 * served from the cache on the next attempt.
 */
#include <algorithm>
#include <cmath>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GFSParser.h"
#include "WeatherCore/GlobalForecastClient.h"

namespace tallyvane {

namespace {
constexpr double kHour = 3600;
constexpr double kRunInterval = 21'600; // a GFS cycle every 6 hours
constexpr double kRunDelay = 18'000; // a cycle is published about 5 hours after it starts
// Counted from the run's start. gfsForecast picks runs between 5 and 11 hours old, so at least 7
// of these 18 hours remain.
constexpr double kRunServedFor = 64'800;
constexpr double kHorizon = 172'800;
} // namespace

std::vector<Date> GlobalForecastClient::forecastHours(Date now, int stepHours)
{
    const double hour = std::floor(unixSeconds(now) / kHour) * kHour;
    const double step = std::clamp(stepHours, 1, 24) * kHour;
    std::vector<Date> times { dateFromUnixSeconds(hour) };
    // For 13:40 UTC and a step of 3 this adds 15:00, 18:00 and so on to the 13:00 already listed,
    // ending at 12:00 two days later. At 12:40 the hour is itself a multiple and appears twice
    // until unique removes it.
    for (double t = std::ceil(hour / step) * step; t <= hour + kHorizon; t += step)
        times.push_back(dateFromUnixSeconds(t));
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

SourceForecast GlobalForecastClient::gfsForecast(const Place& place, Date now, std::stop_token stop)
{
    if (!Place::isValidCoordinate(place.latitude, place.longitude))
        throw MeterError::invalid("GFS location");
    // At 10:59 UTC this gives the 00:00 run, from 11:00 the 06:00 run.
    const Date run = dateFromUnixSeconds(std::floor((unixSeconds(now) - kRunDelay) / kRunInterval) * kRunInterval);
    SourceForecast forecast;
    forecast.source = WeatherSource::gfs;
    forecast.issuedAt = run;
    std::optional<Date> earliest;
    for (const Date hour : forecastHours(now, 3)) {
        // Decoding as validation keeps a body that the parser rejects out of the cache.
        const auto validate = [&](std::string_view body) { GFSParser::decode(body, run, hour, place); };
        const std::string url = GFSParser::requestURL(run, hour, place, m_configuration.gfsHost);
        const Answer answer = fetchData(url, run + Seconds(kRunServedFor), validate, stop);
        forecast.points.push_back(GFSParser::decode(answer.body, run, hour, place));
        earliest = earliest ? std::min(*earliest, answer.receivedAt) : answer.receivedAt;
    }
    // Set by now, because forecastHours returns at least the current hour; the oldest body dates
    // the whole forecast.
    forecast.fetchedAt = *earliest;
    forecast.coverage = "NOAA GFS \u00B7 0.25\u00B0 grid. Actual points every 3 hours for 48 hours plus the current "
                        "hour; temperature, 10m wind, humidity, pressure, dew point and cloud. Accumulated rain is "
                        "excluded because its interval differs from this app\u2019s hourly amounts. No rain "
                        "probability or weather symbol.";
    return forecast;
}

SourceForecast GlobalForecastClient::gdpsForecast() const
{
    throw MeterError::unavailable("GDPS is parked. The free automatic weather sources remain available.");
}

} // namespace tallyvane
