#include "Tallyvane/Weather/WeatherStore.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "MeterCore/UUID.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/ConsensusBuilder.h"

namespace tallyvane {

namespace {

constexpr double kSamePlaceDegrees = 0.0001;

bool near(const WeatherLocation& location, const Place& place)
{
    return std::abs(location.latitude - place.latitude) < kSamePlaceDegrees
        && std::abs(location.longitude - place.longitude) < kSamePlaceDegrees;
}

std::vector<WeatherLocation> storedLocations(const DefaultsStore& defaults)
{
    const auto data = defaults.data("weather.locations");
    if (!data)
        return {};
    try {
        return nlohmann::json::parse(*data).get<std::vector<WeatherLocation>>();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

WeatherStore::WeatherStore(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_calendar(services.calendar.value_or(Calendar::current()))
    , m_fallbackLocationID(newUUID())
    , m_locations(storedLocations(services.defaults))
    , m_keyTests(services.model)
{
    const auto& place = m_services.model.state().settings.place;
    if (place && std::none_of(m_locations.begin(), m_locations.end(), [&](const auto& l) { return near(l, *place); }))
        m_locations.push_back(
            WeatherLocation::make(place->name, place->latitude, place->longitude, m_services.clock.now()));
    connect(&m_services.model, &AppModel::changed, this, [this] { emit changed(); });
}

WeatherSettings WeatherStore::settings() const
{
    const auto& defaults = m_services.defaults;
    const auto& app = m_services.model.state().settings;
    return WeatherSettings(app.fahrenheit ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius,
        defaults.boolean("weatherWindKph").value_or(false) ? WindSpeedUnit::kilometersPerHour
                                                           : WindSpeedUnit::milesPerHour,
        std::nullopt, defaults.boolean("weatherMenuCondition").value_or(false), false,
        defaults.number("weatherMenuFontSize").value_or(12), defaults.number("weatherMenuIconSize").value_or(16),
        app.weatherIntervalSeconds / 60, defaultEnabledProviders(), WeatherSettings::currentProviderCatalogVersion,
        defaults.boolean("weatherShowAlerts").value_or(true), defaults.boolean("weatherShowTrend").value_or(false),
        defaults.boolean("weatherShowHourly").value_or(true), false);
}

void WeatherStore::updateSettings(const std::function<void(WeatherSettings&)>& change)
{
    auto next = settings();
    change(next);
    auto& defaults = m_services.defaults;
    defaults.set("weatherWindKph", { next.windSpeedUnit == WindSpeedUnit::kilometersPerHour });
    defaults.set("weatherMenuCondition", { next.showConditionInMenuBar });
    defaults.set("weatherMenuFontSize", { next.menuBarFontSize });
    defaults.set("weatherMenuIconSize", { next.menuBarIconSize });
    defaults.set("weatherShowTrend", { next.showTwelveHourTrendGraph });
    defaults.set("weatherShowHourly", { next.showHourlyForecastCards });
    defaults.set("weatherShowAlerts", { next.showAlerts });
    auto app = m_services.model.state().settings;
    app.fahrenheit = next.temperatureUnit == TemperatureUnit::fahrenheit;
    app.weatherIntervalSeconds = clampedRefreshMinutes(next.refreshIntervalMinutes) * 60;
    m_services.model.setSettings(app);
    emit changed();
    emit m_services.events.meterPresentationChanged();
}

bool WeatherStore::isBusy() const
{
    return m_services.model.state().weatherBusy;
}

bool WeatherStore::resolvingCurrentLocation() const
{
    return m_services.model.state().resolvingCurrentLocation;
}

const std::string& WeatherStore::locationMessage() const
{
    return m_services.model.state().locationMessage;
}

std::optional<std::string> WeatherStore::errorMessage() const
{
    const auto& state = m_services.model.state();
    if (!state.settings.weather.collect)
        return "Collection paused";
    if (!state.forecasts.empty())
        return std::nullopt;
    return state.weatherMessage;
}

std::optional<WeatherLocation> WeatherStore::selectedLocation() const
{
    const auto& place = m_services.model.state().settings.place;
    if (!place)
        return std::nullopt;
    for (const auto& location : m_locations)
        if (near(location, *place))
            return location;
    return std::nullopt;
}

std::map<std::string, std::vector<WeatherSourceDetail>> WeatherStore::sourceDetails() const
{
    const auto& state = m_services.model.state();
    std::vector<WeatherSourceDetail> details;
    for (const auto& forecast : state.forecasts) {
        const std::string id(rawValue(forecast.source));
        const auto issue = state.weatherIssues.find(id);
        details.push_back({ .id = id,
            .provider = { std::string(displayName(forecast.source)) },
            .issuedAt = forecast.issuedAt.value_or(forecast.fetchedAt),
            .errorMessage = issue != state.weatherIssues.end() ? std::optional(issue->second) : std::nullopt });
    }
    const auto selected = selectedLocation();
    return { { selected ? selected->id : m_fallbackLocationID, std::move(details) } };
}

void WeatherStore::refresh()
{
    m_services.model.refreshWeather();
}

std::optional<ConsensusForecast> WeatherStore::forecast()
{
    const auto& state = m_services.model.state();
    const auto selected = selectedLocation();
    return ConsensusBuilder::build({ .place = state.settings.place,
                                       .forecasts = state.forecasts,
                                       .hasIssues = !state.weatherIssues.empty(),
                                       .fahrenheit = state.settings.fahrenheit,
                                       .locationID = selected ? selected->id : m_fallbackLocationID,
                                       .now = m_services.clock.now(),
                                       .calendar = m_calendar },
        m_solar);
}

} // namespace tallyvane
