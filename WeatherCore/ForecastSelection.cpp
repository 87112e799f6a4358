/*
 * Narrows a list of forecasts down to those that count at a given moment. Each function builds on
 * the one before it: the current hour and the newest current forecast per source give the
 * selection, and the expiry is read from that same selection. Nothing is stored between calls.
 */
#include "WeatherCore/ForecastSelection.h"

#include <algorithm>
#include <cmath>

namespace tallyvane::ForecastSelection {

Date currentHour(Date now)
{
    return dateFromUnixSeconds(std::floor(unixSeconds(now) / 3600) * 3600);
}

const SourceForecast* newestCurrent(WeatherSource source, const std::vector<SourceForecast>& forecasts, Date now)
{
    const SourceForecast* newest = nullptr;
    for (const auto& forecast : forecasts) {
        if (forecast.source != source || !forecast.isCurrent(now))
            continue;
        if (!newest || forecast.fetchedAt > newest->fetchedAt)
            newest = &forecast;
    }
    return newest;
}

std::vector<SourceForecast> latestPerSource(const std::vector<SourceForecast>& forecasts, Date now)
{
    const Date hour = currentHour(now);
    std::vector<SourceForecast> selected;
    for (const auto source : kAllWeatherSources) {
        const SourceForecast* newest = newestCurrent(source, forecasts, now);
        if (!newest)
            continue;
        // Example: for the hour 12:00 a point from 11:30 to 12:30 passes. If the newest forecast
        // has no such point its source drops out, and an older forecast of that source is not
        // tried instead.
        const bool coversHour = std::any_of(newest->points.begin(), newest->points.end(), [&](const ForecastPoint& p) {
            return std::fabs((p.time - hour).count()) <= 1800 && std::isfinite(p.temperature);
        });
        if (coversHour)
            selected.push_back(*newest);
    }
    return selected;
}

std::optional<Date> nextExpiry(const std::vector<SourceForecast>& forecasts, Date now)
{
    // Stays empty too when current forecasts exist but none of them covers the hour.
    std::optional<Date> latest;
    for (const auto& forecast : latestPerSource(forecasts, now)) {
        const Date expiry = forecast.expiresAt();
        if (!latest || expiry > *latest)
            latest = expiry;
    }
    return latest;
}

} // namespace tallyvane::ForecastSelection
