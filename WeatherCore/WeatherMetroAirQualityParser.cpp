/*
 * Turns a WeatherMetro air-quality body into an AirQualityReading for one place, or throws. The
 * checks run in order: size, JSON shape, source and scale, times and index, requested point, grid
 * point, pollutants and finally age. A body that breaks a format or location rule throws an
 * invalid error, while a well-formed but outdated one throws unavailable.
 */
#include <cmath>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/AirQualityParsers.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::WeatherMetroAirQualityParser {

namespace {

using nlohmann::json;
using WeatherParser::member;
using WeatherParser::object;
using WeatherParser::strictNumber;

constexpr double kRequestTolerance = 0.006;
constexpr double kGridTolerance = 0.5;
constexpr double kLargestConcentration = 100'000;

MeterError responseError()
{
    return MeterError::invalid("WeatherMetro air-quality response");
}

struct Point {
    double latitude;
    double longitude;
};

// Absent members need no test of their own: null passes from member through object to
// strictNumber, which answers nullopt, so the one check below covers a missing point, a missing
// axis and a value out of range.
Point coordinate(const json& document, std::string_view key)
{
    const json* point = object(member(&document, key));
    const auto latitude = strictNumber(member(point, "lat"), -90, 90);
    const auto longitude = strictNumber(member(point, "lon"), -180, 180);
    if (!latitude || !longitude)
        throw responseError();
    return { *latitude, *longitude };
}

} // namespace

AirQualityReading parse(std::string_view body, const Place& place, Date now)
{
    if (body.size() > kBodyLimit || !Place::isValidCoordinate(place.latitude, place.longitude))
        throw responseError();
    const json document = parseGuarded(body);
    if (!document.is_object() || WeatherParser::text(member(&document, "source")) != "weathermetro"
        || WeatherParser::text(member(&document, "scale")) != "US-AQI-0-500")
        throw responseError();
    const auto fetchedAt = WeatherParser::time(member(&document, "upstreamFetchedAt"));
    const auto validAt = WeatherParser::time(member(&document, "validAt"));
    const auto index = strictNumber(member(&document, "usAQI"), 0, 500);
    const auto timezone = WeatherParser::text(member(&document, "timezone"));
    // A whole index such as 42 or 42.0 passes; 42.5 is refused, not rounded.
    if (!fetchedAt || !validAt || !index || std::floor(*index) != *index || !timezone)
        throw responseError();

    const Point requested = coordinate(document, "requested");
    // Ties the answer to the place asked for. With a latitude of 52.5163, an echoed 52.52 differs
    // by 0.0037 and passes, while 52.53 differs by 0.0137 and fails.
    if (!(std::abs(requested.latitude - place.latitude) <= kRequestTolerance)
        || !(std::abs(requested.longitude - place.longitude) <= kRequestTolerance))
        throw responseError();
    const Point grid = coordinate(document, "grid");
    // Longitudes meet at 180 degrees, so the shorter way round counts: 179.9 against -179.9 is
    // 359.8 apart directly, but 360 - 359.8 = 0.2 and passes.
    const double apart = std::abs(grid.longitude - requested.longitude);
    if (!(std::abs(grid.latitude - requested.latitude) <= kGridTolerance)
        || !(std::min(apart, 360 - apart) <= kGridTolerance))
        throw responseError();
    const json* pollutants = object(member(&document, "pollutants"));
    if (!pollutants)
        throw responseError();

    // A concentration that is missing, negative or too large becomes nullopt for that pollutant
    // alone; the rest of the reading survives.
    const auto pollutant
        = [&](std::string_view key) { return strictNumber(member(pollutants, key), 0, kLargestConcentration); };
    AirQualityReading reading;
    reading.fetchedAt = *fetchedAt;
    reading.validAt = *validAt;
    reading.reportedUSAirQuality = ProviderUSAirQualityIndex { "weathermetro", checkedInteger(*index).value_or(0),
        *timezone, grid.latitude, grid.longitude };
    reading.pm25 = pollutant("pm2_5");
    reading.pm10 = pollutant("pm10");
    reading.co = pollutant("carbon_monoxide");
    reading.o3 = pollutant("ozone");
    reading.no2 = pollutant("nitrogen_dioxide");
    reading.so2 = pollutant("sulphur_dioxide");
    // The time zone is checked inside isUsable, before any lookup, like every zone name a service states.
    if (*fetchedAt < *validAt || !reading.isUsable(now))
        throw MeterError::unavailable("WeatherMetro air quality is outdated. It will retry automatically.");
    return reading;
}

} // namespace tallyvane::WeatherMetroAirQualityParser
