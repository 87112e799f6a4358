/*
 * Gathers the forecasts, settings and place into one value that the dropdown's sections read. The
 * hourly blend comes first, as the day summaries are made from it; alerts and the fetch time are
 * taken from the separate forecasts.
 */
#include "Tallyvane/Weather/Widgets/WeatherMenuSnapshot.h"

#include "WeatherCore/WeatherBlend.h"

namespace tallyvane {

std::string WeatherMenuSnapshot::shortPlaceName(const std::string& name)
{
    // Without a comma, find returns npos and substr then yields the whole name.
    return name.substr(0, name.find(','));
}

WeatherMenuSnapshot WeatherMenuSnapshot::make(const Inputs& inputs)
{
    WeatherMenuSnapshot snap;
    snap.now = inputs.now;
    snap.points = WeatherBlend::combine(inputs.forecasts, inputs.now, kHours);
    snap.ctx.temperatureUnit = inputs.settings.temperatureUnit;
    snap.ctx.windUnit = inputs.settings.windSpeedUnit;
    snap.ctx.place = inputs.place;
    snap.ctx.calendar = inputs.calendar;
    snap.ctx.hourCycle = inputs.hourCycle;
    snap.ctx.now = inputs.now;
    if (inputs.settings.showAlerts) {
        for (const auto& forecast : inputs.forecasts) {
            if (!forecast.alerts)
                continue;
            for (const auto& alert : *forecast.alerts)
                if (alert.expires > inputs.now)
                    snap.alerts.push_back(alert);
        }
    }
    snap.days = ForecastDaySummary::days(snap.points, inputs.calendar);
    if (snap.days.size() > kMaximumDays)
        snap.days.resize(kMaximumDays);
    // Forecasts that are no longer current do not count, so the time stays unset when none is.
    for (const auto& forecast : WeatherBlend::currentForecasts(inputs.forecasts, inputs.now))
        if (!snap.fetched || forecast.fetchedAt > *snap.fetched)
            snap.fetched = forecast.fetchedAt;
    if (inputs.airQuality)
        snap.aqi = inputs.airQuality->reportedUSAirQuality;
    snap.placeName = inputs.place ? shortPlaceName(inputs.place->name) : std::string();
    return snap;
}

} // namespace tallyvane
