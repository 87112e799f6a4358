// The central model's weather place: the place search, choosing a place, and following the
// computer's own position. Main thread only; positions are never journalled.
#include <algorithm>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/Text.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/LocationMessages.h"
#include "Tallyvane/Model/LocationPermissionManager.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/SavedLocations.h"
#include "WeatherCore/AirportObservationParser.h"
#include "WeatherCore/PlaceGeocoder.h"

namespace tallyvane {

namespace {

// Turns a typed query or a position fix into the place the weather is fetched for. Both paths end
// in choosePlace: a search by way of a worker, a fix by way of the provider's callbacks and
// applyLocationFix, which also keeps the saved current-location entry up to date. connectLocation
// comes first, since it sets the provider and geocoder the other methods use. Two flags, one for a
// user's request and one for a quiet following check, decide whether a fix is accepted. The
// coroutines ask their guard again after a wait, because the model may be gone by then.
constexpr auto kFollowsKey = "weather.followsCurrentLocation";
constexpr auto kCurrentLocationName = "Current location";
constexpr double kMovedMetres = 1'000;

// A computer without a position service: every request fails at once.
class NoLocation final : public LocationProvider {
public:
    // With this answer requestFollowingFix stops early, and useCurrentLocation goes to the
    // permission manager instead of asking for a position.
    LocationAuthorization authorization() const override { return LocationAuthorization::notDetermined; }
    void requestLocation() override
    {
        if (failed)
            failed(LocationFailure::unavailable);
    }
};

// Takes pointers so that the optionals are not copied into the list; none of them may be null.
// "Lyon" and no country give "Lyon", and no parts at all give an empty text.
std::string joinedPresent(std::initializer_list<const std::optional<std::string>*> parts)
{
    std::string joined;
    for (const auto* part : parts) {
        if (!*part)
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += **part;
    }
    return joined;
}

// The saved location for a chosen place name: the text before the first comma as the name, the
// other parts, trimmed of blanks and tabs, as the subtitle.
WeatherLocation chosenLocation(const std::string& name, double latitude, double longitude, Date now)
{
    // "Springfield, Illinois , USA" becomes the name "Springfield" with the subtitle "Illinois,
    // USA". Without a comma the position is npos, so the substr below takes the whole text as the
    // name.
    const auto comma = name.find(',');
    std::string subtitle;
    if (comma != std::string::npos) {
        for (const auto part : Text::pieces(std::string_view(name).substr(comma + 1), ',')) {
            if (!subtitle.empty())
                subtitle += ", ";
            subtitle += Text::trimmed(part, " \t");
        }
    }
    return WeatherLocation::make(name.substr(0, comma), latitude, longitude, now, std::move(subtitle));
}

} // namespace

void AppModel::connectLocation()
{
    if (m_services.location) {
        m_location = m_services.location;
    } else {
        m_ownLocation = std::make_unique<NoLocation>();
        m_location = m_ownLocation.get();
    }
    m_location->authorizationChanged = [this] { locationAuthorizationChanged(); };
    m_location->located = [this](LocationFix fix) { locationUpdated(fix); };
    m_location->failed = [this](LocationFailure failure) { locationFailed(failure); };
    m_geocoder = m_services.geocoder
        ? m_services.geocoder
        : std::make_shared<PlaceGeocoder>(std::make_shared<BoundedHTTP>(), PlaceGeocoder::Options {});
}

void AppModel::setForecasts(std::vector<SourceForecast> forecasts)
{
    takeInCaches();
    // A list set now replaces stored forecasts still held back for the keyring; kept, they would
    // overwrite it when the answer comes. applyWeatherResult takes them out before this call and
    // puts them back when it wants them to survive.
    m_forecastsAwaitingKeys.reset();
    publish(AppModelField::forecasts, m_state.forecasts, ForecastList(std::move(forecasts)));
}

void AppModel::setSearchText(std::string text)
{
    publish(AppModelField::searchText, m_state.searchText, std::move(text));
}

void AppModel::searchPlace()
{
    std::string query(Text::trimmed(m_state.searchText, " \t\n\r\v\f"));
    // A blank query returns before the cancel, so a search already under way goes on.
    if (query.empty())
        return;
    // A search still waiting ends as a failed one does, before this one begins: its answer could
    // otherwise arrive after this one's.
    const bool superseded = m_searchTask.running();
    m_searchTask.cancel();
    if (superseded)
        searchFailed();
    // Published after searchFailed, which sets busy to false and leaves an error text: the new
    // search must end up busy and without the old message.
    publish(AppModelField::searchBusy, m_state.searchBusy, true);
    publish(AppModelField::locationMessage, m_state.locationMessage, std::string());
    m_searchTask.start([this, query = std::move(query)](std::stop_token stop) {
        return runPlaceSearch(LoopGuard<AppModel>(std::move(stop), this), query);
    });
}

void AppModel::searchFailed()
{
    publish(AppModelField::locationMessage, m_state.locationMessage,
        std::string("Could not find that place. Please try again."));
    publish(AppModelField::searchBusy, m_state.searchBusy, false);
}

QCoro::Task<> AppModel::runPlaceSearch(LoopGuard<AppModel> guard, std::string query)
{
    AppModel* model = guard.live();
    if (!model)
        co_return;
    // The worker gets its own hold on the geocoder and a copy of the query, so it never touches
    // the model, which belongs to the main thread.
    auto search = [geocoder = model->m_geocoder, query](std::stop_token stop) { return geocoder->search(query, stop); };
    auto found = co_await model->m_workers.run(guard.stop(), search);
    // The pointer from before the wait may be stale, so it is fetched anew and checked.
    model = guard.live();
    if (!model)
        co_return;
    if (!found.ok()) {
        model->searchFailed();
        co_return;
    }
    // Only the first result counts: if it has no location, the search ends as no match, even when
    // later results have one.
    if (found.value().empty() || !found.value().front().location) {
        model->publish(AppModelField::locationMessage, model->m_state.locationMessage,
            std::string("No matching place. Try a city and country."));
    } else {
        const Placemark& first = found.value().front();
        // Switched off before the place changes, so that a fix still under way does not move the
        // user away from the city just chosen; locationUpdated and applyLocationFix both check it.
        model->setFollowsCurrentLocation(false);
        const auto& name = first.locality ? first.locality : first.name;
        model->choosePlace(
            joinedPresent({ &name, &first.country }), first.location->latitude, first.location->longitude);
    }
    model->publish(AppModelField::searchBusy, model->m_state.searchBusy, false);
}

void AppModel::choosePlace(const std::string& name, double latitude, double longitude)
{
    // Nothing is saved, published or fetched for an invalid coordinate.
    if (!Place::isValidCoordinate(latitude, longitude))
        return;
    if (m_places) {
        const auto& saved = m_places->locations();
        // A saved location close enough counts as the same one and keeps its own name and
        // subtitle; otherwise choosing a city repeatedly would fill the list with copies.
        if (std::none_of(saved.begin(), saved.end(), [&](const WeatherLocation& location) {
                return SavedLocations::within(location, latitude, longitude, SavedLocations::kDuplicateDegrees);
            })) {
            auto locations = saved;
            locations.push_back(chosenLocation(name, latitude, longitude, m_services.clock.now()));
            m_places->replaceLocations(std::move(locations));
        }
    }
    const Place place { name, latitude, longitude };
    // The same place keeps its forecasts and readings on show and is only fetched again.
    if (m_state.settings.place == place) {
        refreshWeather();
        return;
    }
    // What belongs to the former place goes before the settings change, so its values are not
    // shown under the new name.
    setForecasts({});
    publish(AppModelField::airportObservation, m_state.airportObservation, {});
    publish(AppModelField::airportMessage, m_state.airportMessage, std::string("Not refreshed"));
    publish(AppModelField::standaloneAirQuality, m_state.standaloneAirQuality, {});
    publish(AppModelField::airQualityMessage, m_state.airQualityMessage, std::string("Not refreshed"));
    publish(AppModelField::weatherIssues, m_state.weatherIssues, {});
    auto settings = m_state.settings;
    settings.place = place;
    setSettings(std::move(settings));
}

bool AppModel::followsCurrentLocation() const
{
    // A stored choice wins, also a stored false. Only without one is the answer derived, from
    // whether the selected place lies at the current-location entry.
    if (const auto stored = m_services.defaults.boolean(kFollowsKey))
        return *stored;
    const auto& place = m_state.settings.place;
    const auto entry = currentLocationEntry();
    return place && entry
        && SavedLocations::within(*entry, place->latitude, place->longitude, SavedLocations::kSelectedDegrees);
}

void AppModel::setFollowsCurrentLocation(bool follows)
{
    m_services.defaults.set(kFollowsKey, { follows });
}

std::optional<WeatherLocation> AppModel::currentLocationEntry() const
{
    return SavedLocations::current(m_places ? m_places->locations() : SavedLocations::read(m_services.defaults));
}

void AppModel::endLocationWait(std::string message)
{
    publish(AppModelField::resolvingCurrentLocation, m_state.resolvingCurrentLocation, false);
    // Dropped together with the flag, so that a late time-out cannot replace the message published
    // next.
    m_locationTimeout.reset();
    publish(AppModelField::locationMessage, m_state.locationMessage, std::move(message));
}

void AppModel::useCurrentLocation()
{
    const bool authorized = m_location->authorization() == LocationAuthorization::authorized;
    publish(AppModelField::locationMessage, m_state.locationMessage,
        std::string(authorized ? "Finding your location\u2026" : "Waiting for location permission\u2026"));
    publish(AppModelField::resolvingCurrentLocation, m_state.resolvingCurrentLocation, true);
    // One limit covers the waits for permission and for position together:
    // locationAuthorizationChanged does not start it anew.
    m_locationTimeout = m_services.loopClock.after(Seconds(LocationProvider::kRequestLimitSeconds), [this] {
        if (m_state.resolvingCurrentLocation)
            endLocationWait(std::string(LocationMessages::timedOut));
    });
    switch (m_location->authorization()) {
    case LocationAuthorization::notDetermined:
        // No position is requested yet; locationAuthorizationChanged does that once permission is
        // given.
        LocationPermissionManager::shared().automaticRequestCheck(*m_location);
        break;
    case LocationAuthorization::authorized:
        m_location->requestLocation();
        break;
    case LocationAuthorization::denied:
        // The time-out stays and later finds nothing to do.
        publish(AppModelField::resolvingCurrentLocation, m_state.resolvingCurrentLocation, false);
        publish(AppModelField::locationMessage, m_state.locationMessage,
            std::string("Location access is off. You can search for a city instead."));
        break;
    }
}

void AppModel::requestFollowingFix()
{
    // At most one request is under way, and a quiet check never asks the user for permission.
    if (!followsCurrentLocation() || m_state.resolvingCurrentLocation || m_followingFixPending
        || m_location->authorization() != LocationAuthorization::authorized)
        return;
    m_services.journal.record({ .event = "locationCheck" });
    // Set before the request, because a provider may answer from inside the call and
    // locationUpdated drops a fix nobody waits for.
    m_followingFixPending = true;
    m_location->requestLocation();
}

void AppModel::locationAuthorizationChanged()
{
    const auto authorization = m_location->authorization();
    if (m_state.resolvingCurrentLocation) {
        if (authorization == LocationAuthorization::authorized) {
            // The permission came: the wait is for the position now.
            publish(
                AppModelField::locationMessage, m_state.locationMessage, std::string("Finding your location\u2026"));
            m_location->requestLocation();
        } else if (authorization == LocationAuthorization::denied)
            endLocationWait("Location access is off. Search for a city instead.");
        // A user's wait is handled here alone; while the authorization is still undetermined it
        // simply goes on.
        return;
    }
    if (m_state.settings.weather.collect && m_state.settings.place)
        requestFollowingFix();
}

void AppModel::locationUpdated(LocationFix fix)
{
    // Drops fixes nobody waits for, such as one arriving after the time-out.
    if (!m_state.resolvingCurrentLocation && !m_followingFixPending)
        return;
    // Read before the flag is cleared below, since the rest depends on who asked.
    const bool userRequest = m_state.resolvingCurrentLocation;
    publish(AppModelField::resolvingCurrentLocation, m_state.resolvingCurrentLocation, false);
    m_followingFixPending = false;
    m_locationTimeout.reset();
    if (userRequest) {
        publish(AppModelField::locationMessage, m_state.locationMessage, std::string());
        setFollowsCurrentLocation(true);
    }
    // True after a user's request, which has just set it. For a quiet check, a search may have
    // switched following off since the request.
    if (followsCurrentLocation())
        m_locationFixTask.start([this, fix](std::stop_token stop) {
            return applyLocationFix(LoopGuard<AppModel>(std::move(stop), this), fix);
        });
}

void AppModel::locationFailed(LocationFailure failure)
{
    // A failed quiet check is only journalled; the message further down is for a user who is
    // waiting.
    if (m_followingFixPending)
        m_services.journal.record(
            { .event = "locationFailed", .error = JournalError { "location", std::int64_t(failure) } });
    m_followingFixPending = false;
    if (m_state.resolvingCurrentLocation)
        endLocationWait("Location is unavailable. Search for a city instead.");
}

QCoro::Task<> AppModel::applyLocationFix(LoopGuard<AppModel> guard, LocationFix fix)
{
    AppModel* model = guard.live();
    if (!model || !model->m_places)
        co_return;
    const Date now = model->m_services.clock.now();
    const auto existing = SavedLocations::current(model->m_places->locations());
    WeatherLocation entry
        = existing.value_or(WeatherLocation::make(kCurrentLocationName, fix.latitude, fix.longitude, now));
    entry.isCurrentLocation = true;
    const double distance = existing
        ? AirportObservationParser::distanceMetres(fix.latitude, fix.longitude, entry.latitude, entry.longitude)
        : 0;
    // Distance is measured from the stored point, which small steps leave unchanged, so they add
    // up: 600 m is "same", another 600 m in the same direction makes 1,200 m and is "moved".
    // Exactly 1,000 m is still "same".
    const bool moved = distance > kMovedMetres;
    model->m_services.journal.record({ .event = "locationFix", .trigger = std::string(moved ? "moved" : "same") });

    const auto follow = [](AppModel& live, const WeatherLocation& location) {
        // Asked again because a search may have switched following off during the reverse lookup.
        if (!live.followsCurrentLocation())
            return;
        const Place place { SavedLocations::placeName(location), location.latitude, location.longitude };
        // Choosing an equal place would start another weather fetch for nothing.
        if (live.m_state.settings.place != place)
            live.choosePlace(place.name, place.latitude, place.longitude);
    };
    if (moved) {
        entry.latitude = fix.latitude;
        entry.longitude = fix.longitude;
        // The old area would be wrong here if the lookup fails, and an empty subtitle makes the
        // next fix ask again.
        entry.subtitle.clear();
    } else if (!entry.subtitle.empty() && existing) {
        // Named before and still there: nothing to ask the geocoder.
        follow(*model, entry);
        co_return;
    }

    auto reverse = [geocoder = model->m_geocoder, latitude = entry.latitude, longitude = entry.longitude](
                       std::stop_token stop) { return geocoder->reverse(latitude, longitude, stop); };
    auto named = co_await model->m_workers.run(guard.stop(), reverse);
    model = guard.live();
    if (!model || !model->m_places)
        co_return;
    if (named.ok() && !named.value().empty()) {
        const Placemark& first = named.value().front();
        entry.name = first.locality.value_or(first.subLocality.value_or(first.name.value_or(kCurrentLocationName)));
        std::optional<std::string> area, country;
        // Leaves out what repeats the name: Berlin in the area Berlin, Germany, gets the subtitle
        // "Germany".
        if (first.administrativeArea != entry.name)
            area = first.administrativeArea;
        if (first.country != entry.name)
            country = first.country;
        entry.subtitle = joinedPresent({ &area, &country });
    } else if (moved) {
        // After a move the old name no longer fits. Without a move, a failed lookup leaves the
        // name as it was.
        entry.name = kCurrentLocationName;
    }
    entry.updatedAt = model->m_services.clock.now();
    // Read again after the wait, since the list may have changed meanwhile. Erasing before
    // inserting keeps a single current-location entry, at the front.
    auto locations = model->m_places->locations();
    std::erase_if(locations, [](const WeatherLocation& location) { return location.isCurrentLocation; });
    locations.insert(locations.begin(), entry);
    model->m_places->replaceLocations(std::move(locations));
    // Comes after the list is stored, so that choosePlace finds the entry there and adds no second
    // one.
    follow(*model, entry);
}

} // namespace tallyvane
