/*
 * Converts an airport weather observation to and from JSON and decides whether it is recent and
 * near enough to use. Members every observation must have are written and read by name, the
 * optional numbers go through one shared table, and the optional texts are handled one by one.
 * Freshness is not checked while decoding.
 */
#include "WeatherCore/AirportObservation.h"

#include "WeatherCore/OptionalNumberMembers.h"

namespace tallyvane {

using namespace json_fields;

namespace {
using ObservationMember = OptionalNumberMember<AirportObservation>;
// Both directions walk this table, so a key cannot differ between writing and reading. A new
// optional number needs an entry here and a larger array size.
constexpr std::array<ObservationMember, 7> kObservationNumbers { {
    { "elevationMetres", &AirportObservation::elevationMetres },
    { "dewPointC", &AirportObservation::dewPointC },
    { "windKph", &AirportObservation::windKph },
    { "gustKph", &AirportObservation::gustKph },
    { "windDirection", &AirportObservation::windDirection },
    { "altimeterHpa", &AirportObservation::altimeterHpa },
    { "visibilityMiles", &AirportObservation::visibilityMiles },
} };
} // namespace

void to_json(nlohmann::json& j, const AirportObservation& observation)
{
    j = { { "stationID", observation.stationID }, { "stationName", observation.stationName },
        { "latitude", observation.latitude }, { "longitude", observation.longitude },
        { "distanceMetres", observation.distanceMetres }, { "observedAt", observation.observedAt },
        { "fetchedAt", observation.fetchedAt }, { "temperatureC", observation.temperatureC },
        { "variableWind", observation.variableWind },
        { "visibilityIsLowerBound", observation.visibilityIsLowerBound } };
    putOptionalNumbers(j, observation, kObservationNumbers);
    putOptional(j, "clouds", observation.clouds);
    putOptional(j, "weather", observation.weather);
    putOptional(j, "rawReport", observation.rawReport);
}

bool AirportObservation::isFresh(Date now) const
{
    // Positive for the past, negative for a report stamped ahead of now. Both limits are
    // inclusive: an observation of 10:00 is fresh from 09:55 to 11:30. The age counts from the
    // observation and not from fetchedAt, so fetching an old report again does not renew it.
    const double age = (now - observedAt).count();
    return age >= -300 && age <= 5400 && distanceMetres <= 50'000;
}

void from_json(const nlohmann::json& j, AirportObservation& observation)
{
    observation.stationID = required<std::string>(j, "stationID");
    observation.stationName = required<std::string>(j, "stationName");
    observation.latitude = required<double>(j, "latitude");
    observation.longitude = required<double>(j, "longitude");
    observation.distanceMetres = required<double>(j, "distanceMetres");
    observation.observedAt = required<Date>(j, "observedAt");
    observation.fetchedAt = required<Date>(j, "fetchedAt");
    observation.temperatureC = required<double>(j, "temperatureC");
    // Both flags are required even when the optional wind direction or visibility they accompany
    // is absent.
    observation.variableWind = required<bool>(j, "variableWind");
    observation.visibilityIsLowerBound = required<bool>(j, "visibilityIsLowerBound");
    readOptionalNumbers(j, observation, kObservationNumbers);
    observation.clouds = optional<std::string>(j, "clouds");
    observation.weather = optional<std::string>(j, "weather");
    observation.rawReport = optional<std::string>(j, "rawReport");
}

} // namespace tallyvane
