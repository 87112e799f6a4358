/*
 * Prepares what the weather page shows around its chart: checked settings, the points within the
 * chosen span, a recent observation, unexpired alerts and the caption texts. Two lists of current
 * forecasts are used. The local currentForecasts() goes by each forecast's own isCurrent() and
 * feeds the alerts and the NWS check, while the one in WeatherBlend supplies the sources that are
 * counted and named. The functions share no state; the present time is passed in, directly or
 * through the context.
 */
#include "Tallyvane/Weather/Page/WeatherPageFrame.h"

#include <fmt/format.h>

#include <algorithm>

#include "MeterCore/CountText.h"
#include "MeterCore/WholeNumbers.h"
#include "WeatherCore/WeatherBlend.h"

namespace tallyvane::WeatherPageFrame {

int chartHours(std::optional<double> stored)
{
    // Only an exact match is accepted, so 48.5 or NaN falls back to 48 and the conversion to int
    // loses nothing.
    return stored && (*stored == 48 || *stored == 72 || *stored == 240) ? int(*stored) : 48;
}

int windowHours(std::optional<double> stored)
{
    // The range check comes before the conversion, which drops the fraction: 3.7 gives 3. NaN
    // fails the check and gives 2.
    return stored && *stored >= 1 && *stored <= 4 ? int(*stored) : 2;
}

std::string chartTitle(int hours)
{
    return hours == 240 ? "Next 10 days" : hours == 72 ? "Next 3 days" : "Next 48 hours";
}

std::vector<CombinedPoint> chartPoints(const std::vector<CombinedPoint>& points, Date now, int hours)
{
    const Date limit = now + Seconds(3600.0 * hours);
    // Stops at the first point at or past the limit, so the points must be ascending; one exactly
    // `hours` ahead is left out. Points earlier than `now` are kept.
    const auto end
        = std::find_if(points.begin(), points.end(), [&](const CombinedPoint& p) { return !(p.time < limit); });
    return { points.begin(), end };
}

std::vector<SourceForecast> currentForecasts(const std::vector<SourceForecast>& forecasts, Date now)
{
    std::vector<SourceForecast> current;
    std::copy_if(forecasts.begin(), forecasts.end(), std::back_inserter(current),
        [&](const SourceForecast& f) { return f.isCurrent(now); });
    return current;
}

std::optional<AirportObservation> recentObservation(const std::optional<AirportObservation>& observation, Date now)
{
    if (!observation)
        return std::nullopt;
    // A negative age means a time ahead of `now`; up to five minutes of that is accepted, and up
    // to 90 minutes of age. The negated distance test also turns away NaN.
    const double age = (now - observation->observedAt).count();
    if (age < -300 || age > 5400 || !(observation->distanceMetres <= 50000))
        return std::nullopt;
    return observation;
}

std::vector<PublicWeatherAlert> activeAlerts(const std::vector<SourceForecast>& forecasts, Date now)
{
    std::vector<PublicWeatherAlert> alerts;
    for (const auto& forecast : currentForecasts(forecasts, now))
        if (forecast.alerts)
            for (const auto& alert : *forecast.alerts)
                if (alert.expires > now)
                    alerts.push_back(alert);
    return alerts;
}

std::string caption(const std::vector<SourceForecast>& forecasts, const WeatherContext& context)
{
    const auto sources = WeatherBlend::currentForecasts(forecasts, context.now);
    std::string text;
    // max_element would return the end iterator for an empty list, which must not be dereferenced;
    // the caption then starts with the source count.
    if (!sources.empty()) {
        const auto latest = std::max_element(sources.begin(), sources.end(),
            [](const SourceForecast& a, const SourceForecast& b) { return a.fetchedAt < b.fetchedAt; });
        text = "Updated " + context.shortTime(latest->fetchedAt) + " \u00b7 ";
    }
    const auto current = currentForecasts(forecasts, context.now);
    // Looks in the local list, so a current NWS forecast counts here even when the blend's list
    // lacks it.
    const bool nws = std::any_of(
        current.begin(), current.end(), [](const SourceForecast& f) { return f.source == WeatherSource::nws; });
    return text + CountText::of(static_cast<std::int64_t>(sources.size()), "source") + (nws ? " \u00b7 NWS alerts" : " \u00b7 no alerts feed");
}

std::string captionTooltip(const std::vector<SourceForecast>& forecasts, Date now)
{
    std::string names;
    // Takes the same list as caption(), so for the same time the names match the number shown
    // there.
    for (const auto& forecast : WeatherBlend::currentForecasts(forecasts, now))
        names += (names.empty() ? "" : ", ") + std::string(displayName(forecast.source));
    return names
        + ". Agreement between sources is not an independent probability; some share model lineage. Where no "
          "official alerts feed exists, no alert does not mean all-clear.";
}

std::string currentDetails(const CombinedPoint& point, const WeatherContext& context)
{
    // A missing feels-like value is shown missing, not as the air temperature.
    std::string text = "Feels "
        + (point.apparentTemperature ? context.temperatureText(*point.apparentTemperature) : std::string("\u2014"))
        + " \u00b7 Wind " + context.windText(point.windKph);
    // Humidity is a fraction, so 0.63 reads 63%. The part is left out when the value is missing or
    // the rounding yields nothing.
    if (point.humidity)
        if (const auto percent = roundedHalfAwayFromZero(*point.humidity * 100))
            text += fmt::format(" \u00b7 Humidity {}%", *percent);
    return text;
}

} // namespace tallyvane::WeatherPageFrame
