/*
 * Turns the central model's state into one short line for a forecast source, the airport or the
 * air quality. Each function tests the reasons for having no data first and returns at the first
 * match, so the age of the data is told only when none applies. The caller passes the time against
 * which ages are told.
 */
#include "Tallyvane/Settings/Panes/WeatherSourceStatus.h"

#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/WeatherFormatting.h"

namespace tallyvane::WeatherSourceStatus {

namespace {

std::string unavailableReason(WeatherSource source)
{
    switch (source) {
    case WeatherSource::apple:
        return "Not available in this build.";
    case WeatherSource::weatherAPI:
    case WeatherSource::pirateWeather:
    case WeatherSource::visualCrossing:
        return "Needs an API key of your own.";
    default:
        return "Not available in this build.";
    }
}

} // namespace

std::string source(const AppModel& model, WeatherSource which, Date now)
{
    if (!model.deployedWeatherSources().contains(which))
        return unavailableReason(which);
    // NWS is exempt from the switch test, so it is never reported as off.
    if (which != WeatherSource::nws && !model.isWeatherSourceEnabled(which))
        return "Off.";
    const auto& state = model.state();
    const auto issue = state.weatherIssues.find(std::string(rawValue(which)));
    // A recorded problem wins even when an older forecast of this source is still held.
    if (issue != state.weatherIssues.end())
        return issue->second;
    // The list may hold more than one forecast of a source; with fetches at 10:00 and 10:20 the
    // later one gives the age.
    std::optional<Date> newest;
    for (const auto& forecast : state.forecasts)
        if (forecast.source == which && (!newest || forecast.fetchedAt > *newest))
            newest = forecast.fetchedAt;
    if (!newest)
        return which == WeatherSource::nws ? "No NWS forecast for this place." : "No forecast received yet.";
    return WeatherFormatting::updatedText(*newest, now);
}

std::string airport(const AppModel& model, Date now)
{
    if (!model.airportEnabled())
        return "Off.";
    const auto& state = model.state();
    if (!state.airportObservation)
        return state.airportMessage;
    const auto& station = *state.airportObservation;
    // A station without a name is shown by its ID alone, not as an empty name with brackets.
    const auto name
        = station.stationName.empty() ? station.stationID : station.stationName + " (" + station.stationID + ")";
    return name + " \u00B7 " + WeatherFormatting::updatedText(station.observedAt, now);
}

std::string airQuality(const AppModel& model, Date now)
{
    const auto reading = model.airQuality();
    if (!reading)
        return "Open-Meteo air quality \u00B7 " + model.state().airQualityMessage;
    return "Open-Meteo air quality \u00B7 " + WeatherFormatting::updatedText(reading->fetchedAt, now);
}

} // namespace tallyvane::WeatherSourceStatus
