/*
 * Turns a forecast, the settings and the last error into the texts a conditions panel draws. make
 * works in stages: place name and warning first, then alerts and details, then the current hour
 * with its metrics. It returns early when the forecast or its current hour is missing, which
 * leaves the fields of the later stages empty.
 */
#include "Tallyvane/Weather/Dashboard/ConditionsContent.h"

#include "MeterCore/CountText.h"
#include "Tallyvane/Weather/Dashboard/DashboardDate.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane {

// Counts the list that make has already filtered, so expired or switched-off alerts are not
// included.
std::optional<std::string> ConditionsContent::alertCount() const
{
    if (alerts.empty())
        return std::nullopt;
    return CountText::of(static_cast<std::int64_t>(alerts.size()), "active weather alert");
}

ConditionsContent ConditionsContent::make(const Inputs& inputs)
{
    ConditionsContent content;
    const auto& forecast = inputs.forecast;
    const auto& settings = inputs.settings;
    content.hasForecast = forecast.has_value();
    content.placeName = forecast ? forecast->location.name : "Weather";
    // Either a stored stale state or an age judged against now is enough. Without a forecast this
    // is false, so the only warning possible then is the error.
    content.isOutdated = forecast
        && (forecast->state == ConsensusState::stale
            || forecast->freshness(settings, inputs.now) == ForecastFreshness::stale);
    // When the forecast is outdated and an update has failed too, only the outdated warning is
    // shown.
    if (content.isOutdated)
        content.warning = Warning { "Weather outdated", "Last good reading shown. Waiting for a fresh update.",
            "Weather outdated \u00b7 last saved reading" };
    else if (inputs.error)
        content.warning = Warning { "Unable to update weather", *inputs.error, "Update failed \u00b7 saved forecast" };
    // The warning is set before this return, so a failure with no forecast at all still reaches
    // the panel.
    if (!forecast)
        return content;

    // An alert that expires exactly now is already left out.
    if (settings.showAlerts)
        for (const auto& alert : forecast->alerts)
            if (alert.expiresAt > inputs.now)
                content.alerts.push_back({ alert.id, alert.title, alert.summary, WebLink::safe(alert.sourceURL) });

    content.details.push_back(forecast->nextPrecipitationSummary);
    content.details.push_back("Latest source update: " + DashboardDate::abbreviated(forecast->generatedAt, inputs.zone)
        + ", " + WeatherFormatting::time(forecast->generatedAt, inputs.locale, inputs.zone));
    if (forecast->current && forecast->current->humidity)
        content.details.push_back("Humidity: " + WeatherFormatting::percent(forecast->current->humidity));

    // Alerts and details are kept here; only the current block and the metrics stay empty.
    if (!forecast->current)
        return content;
    const auto& sample = *forecast->current;
    Current current;
    current.condition = sample.condition;
    // Daylight is judged at the present moment, not at the time of the sample.
    current.isDaylight = forecast->isDaylight(inputs.now);
    current.temperature = WeatherFormatting::temperature(sample.temperatureC, settings.temperatureUnit);
    current.plainTitle = std::string(title(sample.condition));
    current.title = (content.isOutdated ? "Last reading \u00b7 " : "") + current.plainTitle;
    // The first daily entry is taken as today without comparing dates, so the list has to begin
    // with today.
    if (!forecast->daily.empty()) {
        const auto& today = forecast->daily.front();
        current.highLow = "H " + WeatherFormatting::temperature(today.highC, settings.temperatureUnit) + " \u00b7 L "
            + WeatherFormatting::temperature(today.lowC, settings.temperatureUnit);
    }
    content.current = std::move(current);
    // Each cell appears only if its value is present, so there can be none to three. Presence is
    // tested, not size: a rain chance of 0 still gets its cell.
    if (sample.apparentTemperatureC)
        content.metrics.push_back(
            { "Feels like", WeatherFormatting::temperature(*sample.apparentTemperatureC, settings.temperatureUnit) });
    if (sample.precipitationProbability)
        content.metrics.push_back({ "Rain chance", WeatherFormatting::percent(sample.precipitationProbability) });
    if (sample.windKph)
        content.metrics.push_back({ "Wind", WeatherFormatting::windSpeed(*sample.windKph, settings.windSpeedUnit) });
    return content;
}

} // namespace tallyvane
