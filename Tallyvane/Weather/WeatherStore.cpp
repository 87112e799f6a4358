/*
 * Presents the central model's weather state and the stored display preferences to the weather
 * views, and keeps the list of saved places. Reads go straight to the model or the defaults store,
 * while the list is held here and written out after each edit. Choosing a place goes through the
 * model, and the selected entry is found again by matching the model's configured place against
 * the list, so the selection is not stored twice. Model changes outside the traffic fields are
 * passed on as changed(). The consensus forecast is built on demand and reused until one of its
 * inputs differs.
 */
#include "Tallyvane/Weather/WeatherStore.h"

#include <algorithm>

#include "MeterCore/UUID.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/SavedLocations.h"
#include "Tallyvane/Weather/ConsensusBuilder.h"

namespace tallyvane {

WeatherStore::WeatherStore(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_calendar(services.calendar.value_or(Calendar::current()))
    , m_fallbackLocationID(newUUID())
    , m_locations(SavedLocations::read(services.defaults))
    , m_keyTests(services.model)
{
    const auto& place = m_services.model.state().settings.place;
    // A configured place that the list lacks is added so that selectedLocation can find it. It is
    // added in memory only and reaches the defaults store with the next saveLocations.
    if (place && !SavedLocations::matching(m_locations, *place))
        m_locations.push_back(
            WeatherLocation::make(place->name, place->latitude, place->longitude, m_services.clock.now()));
    connect(&m_services.model, &AppModel::changed, this, [this](AppModelField field) {
        // Traffic fields are left out so that the weather views are not woken by updates they do
        // not show.
        if (!isTrafficField(field))
            emit changed();
    });
    m_placesModel = &m_services.model;
    m_placesModel->setWeatherPlaces(this);
}

WeatherStore::~WeatherStore()
{
    // The pointer is null if the model went first. The second check leaves another store's
    // registration alone if one has taken over since.
    if (m_placesModel && m_placesModel->weatherPlaces() == this)
        m_placesModel->setWeatherPlaces(nullptr);
}

WeatherSettings WeatherStore::settings() const
{
    const auto& defaults = m_services.defaults;
    const auto& app = m_services.model.state().settings;
    // The record is put together from three places: the defaults store with a fallback for each
    // absent key, the model's settings for unit and interval, and fixed values for the rest. The
    // model keeps the interval in seconds, so 900 reads as 15 minutes.
    return WeatherSettings(temperatureUnit(),
        defaults.boolean("weatherWindKph").value_or(false) ? WindSpeedUnit::kilometersPerHour
                                                           : WindSpeedUnit::milesPerHour,
        std::nullopt, defaults.boolean("weatherMenuCondition").value_or(false), false,
        defaults.number("weatherMenuFontSize").value_or(12), defaults.number("weatherMenuIconSize").value_or(16),
        app.weatherIntervalSeconds / 60, defaultEnabledProviders(), WeatherSettings::currentProviderCatalogVersion,
        defaults.boolean("weatherShowAlerts").value_or(true), defaults.boolean("weatherShowTrend").value_or(false),
        defaults.boolean("weatherShowHourly").value_or(true), false);
}

TemperatureUnit WeatherStore::temperatureUnit() const
{
    return m_services.model.state().settings.fahrenheit ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
}

void WeatherStore::updateSettings(const std::function<void(WeatherSettings&)>& change)
{
    // The caller edits a copy, and only the fields written below last. A change to another field,
    // such as the enabled providers, is gone at the next settings() call.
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
    // Starts from the model's current settings so that the fields not touched here keep their
    // values when the whole record is written back.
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
    // The pause is checked first, so it is reported even while older forecasts are still held.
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
        return currentLocation();
    // Empty when a place is configured but no entry matches it. Callers that need an id then use
    // m_fallbackLocationID.
    return SavedLocations::matching(m_locations, *place);
}

WeatherLocation WeatherStore::currentLocation() const
{
    if (auto flagged = SavedLocations::current(m_locations))
        return *flagged;
    return { kPlaceholderID, "Current Location", "", 0, 0, true, true, m_services.clock.now() };
}

std::vector<WeatherLocation> WeatherStore::savedLocations() const
{
    std::vector<WeatherLocation> saved;
    std::copy_if(m_locations.begin(), m_locations.end(), std::back_inserter(saved),
        [](const WeatherLocation& location) { return !location.isCurrentLocation; });
    return saved;
}

bool WeatherStore::hasNoCurrentLocation() const
{
    return !SavedLocations::current(m_locations);
}

bool WeatherStore::containsLocation(const WeatherLocation& location) const
{
    return std::any_of(m_locations.begin(), m_locations.end(), [&](const WeatherLocation& saved) {
        return SavedLocations::within(saved, location.latitude, location.longitude, SavedLocations::kDuplicateDegrees);
    });
}

void WeatherStore::addLocation(const WeatherLocation& location)
{
    if (containsLocation(location))
        return;
    // The entry joins the list before it is selected, so selectedLocation can find it once the
    // model announces the new place.
    m_locations.push_back(location);
    saveLocations();
    emit changed();
    selectLocation(location);
}

void WeatherStore::selectLocation(const WeatherLocation& location)
{
    auto& model = m_services.model;
    model.setFollowsCurrentLocation(location.isCurrentLocation);
    if (location.isCurrentLocation) {
        model.useCurrentLocation();
        // The placeholder has no coordinates: the place is set when the fix arrives.
        if (hasNoCurrentLocation())
            return;
    }
    model.choosePlace(SavedLocations::placeName(location), location.latitude, location.longitude);
}

void WeatherStore::selectAndRefresh(const WeatherLocation& location)
{
    selectLocation(location);
    m_services.model.refreshWeather();
}

void WeatherStore::useCurrentLocation()
{
    m_services.model.useCurrentLocation();
}

void WeatherStore::removeLocations(const std::set<std::size_t>& offsets)
{
    // Offsets count the list without flagged entries, so they cannot index m_locations directly.
    // With a flagged entry in front, offset 0 is m_locations[1]. Turning them into ids first also
    // keeps the erase independent of shifting positions.
    const auto saved = savedLocations();
    std::set<std::string> removed;
    for (const auto offset : offsets)
        if (offset < saved.size())
            removed.insert(saved[offset].id);
    // Read before the erase, since a removed entry could no longer be matched to the configured
    // place.
    const auto selected = selectedLocation();
    std::erase_if(m_locations, [&](const WeatherLocation& location) { return removed.contains(location.id); });
    saveLocations();
    emit changed();
    if (!selected || !removed.contains(selected->id))
        return;
    if (!m_locations.empty()) {
        // The first entry left may be the flagged one; selecting it then turns following on and
        // asks for a fix.
        selectLocation(m_locations.front());
        return;
    }
    auto& model = m_services.model;
    model.setFollowsCurrentLocation(false);
    model.setForecasts({});
    // Copied after the two calls above, so that writing the record back keeps whatever they
    // changed in it.
    AppSettings settings = model.state().settings;
    settings.place = std::nullopt;
    model.setSettings(settings);
}

void WeatherStore::saveLocations()
{
    SavedLocations::write(m_services.defaults, m_locations);
}

void WeatherStore::replaceLocations(std::vector<WeatherLocation> locations)
{
    // The new list does not select anything; the configured place stays until the model is asked
    // for another.
    m_locations = std::move(locations);
    saveLocations();
    emit changed();
}

std::map<std::string, std::vector<WeatherSourceDetail>> WeatherStore::sourceDetails() const
{
    const auto& state = m_services.model.state();
    std::vector<WeatherSourceDetail> details;
    for (const auto& forecast : state.forecasts) {
        const std::string id(rawValue(forecast.source));
        // Issues are keyed by the source's raw value, the same string used as the detail's id.
        const auto issue = state.weatherIssues.find(id);
        details.push_back({ .id = id,
            .provider = { std::string(displayName(forecast.source)) },
            .issuedAt = forecast.issuedAt.value_or(forecast.fetchedAt),
            .errorMessage = issue != state.weatherIssues.end() ? std::optional(issue->second) : std::nullopt });
    }
    const auto selected = selectedLocation();
    // The map has one entry, for the selected place, under the same id that forecast() gives the
    // consensus. The fallback id is made once per store, so the key holds steady between reads.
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
    const Date now = m_services.clock.now();
    auto moment = ForecastMoment::of(state.forecasts, now);
    const bool hasIssues = !state.weatherIssues.empty();
    const bool fahrenheit = state.settings.fahrenheit;
    const auto& locationID = selected ? selected->id : m_fallbackLocationID;
    // Every input that shapes the result is compared. The unit counts because the builder is given
    // a function that writes temperatures as text: switching from °C to °F at the same moment must
    // rebuild, or the old texts would stay.
    const bool kept = m_consensus && m_consensus->moment.sameAs(moment) && m_consensus->place == state.settings.place
        && m_consensus->hasIssues == hasIssues && m_consensus->fahrenheit == fahrenheit
        && m_consensus->locationID == locationID;
    // An empty result is kept too, so a build that yields nothing is not repeated until an input
    // changes.
    if (!kept)
        m_consensus = KeptConsensus { .moment = std::move(moment),
            .place = state.settings.place,
            .hasIssues = hasIssues,
            .fahrenheit = fahrenheit,
            .locationID = locationID,
            .forecast = ConsensusBuilder::build(
                { .place = state.settings.place,
                    .forecasts = state.forecasts,
                    .hasIssues = hasIssues,
                    .temperatureText = [this](double celsius) { return m_services.model.temperatureText(celsius); },
                    .locationID = locationID,
                    .now = now,
                    .calendar = m_calendar },
                m_solarCache) };
    // Works on a copy, so stamping the time of this read leaves the kept consensus as it was
    // built.
    auto forecast = m_consensus->forecast;
    if (forecast)
        forecast->location.updatedAt = now;
    return forecast;
}

} // namespace tallyvane
