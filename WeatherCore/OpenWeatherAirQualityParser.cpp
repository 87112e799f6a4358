/*
 * Reads one air-quality record from an envelope that holds the service's answer under "data" and
 * the time it was fetched under "upstreamFetchedAt". The envelope is checked first, then the
 * record's time and index, then the pollutants, and the age of the finished reading last.
 * Malformed input ends in an invalid error, an outdated reading in an unavailable one.
 */
#include <cmath>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/AirQualityParsers.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::OpenWeatherAirQualityParser {

namespace {

using nlohmann::json;
using WeatherParser::member;
using WeatherParser::object;
using WeatherParser::strictNumber;

constexpr double kLargestConcentration = 100'000;

MeterError dataError()
{
    return MeterError::invalid("OpenWeather air-quality data");
}

} // namespace

AirQualityReading parse(std::string_view body, Date now)
{
    if (body.size() > kBodyLimit)
        throw dataError();
    const json document = parseGuarded(body);
    const auto fetchedAt = WeatherParser::time(member(&document, "upstreamFetchedAt"));
    // Exactly one record is accepted; an empty list or a second entry is refused, so none is
    // picked silently.
    const json* list = member(object(member(&document, "data")), "list");
    if (!document.is_object() || !fetchedAt || !WeatherParser::arrayOfObjects(list) || list->size() != 1)
        throw dataError();
    const json& element = list->front();
    const auto validAt = strictNumber(member(&element, "dt"), 0, 4'000'000'000);
    const auto index = strictNumber(member(object(member(&element, "main")), "aqi"), 1, 5);
    const json* components = object(member(&element, "components"));
    // The index must be whole: 2.5 lies within 1 to 5 but truncates to 2 and is refused.
    if (!validAt || !index || std::trunc(*index) != *index || !components)
        throw dataError();

    // Defined after the null check on components, which it uses on each call.
    const auto component
        = [&](std::string_view key) { return strictNumber(member(components, key), 0, kLargestConcentration); };
    AirQualityReading reading;
    reading.pm25 = component("pm2_5");
    reading.pm10 = component("pm10");
    // Either particulate value is enough; the four gases below may all be absent.
    if (!reading.pm25 && !reading.pm10)
        throw MeterError::invalid("OpenWeather particulate fields");
    reading.co = component("co");
    reading.o3 = component("o3");
    reading.no2 = component("no2");
    reading.so2 = component("so2");
    // The fetch time comes from the envelope, so a relayed answer keeps its original age.
    reading.fetchedAt = *fetchedAt;
    reading.validAt = dateFromUnixSeconds(*validAt);
    reading.openWeatherIndex = checkedInteger(*index);
    if (!reading.isUsable(now))
        throw MeterError::unavailable("Air-quality estimate is outdated. It will update automatically.");
    return reading;
}

} // namespace tallyvane::OpenWeatherAirQualityParser
