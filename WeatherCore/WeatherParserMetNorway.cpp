/*
 * Reads a MET Norway timeseries into forecast points. metNorway unwraps the document and hands
 * each entry to metNorwayPoint, which takes measurements from the entry's instant block and rain
 * from its next-hour block. An entry without time or temperature is skipped, and the body fails
 * only when no entry is usable.
 */
#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::WeatherParser {

namespace {
constexpr double kMetresPerSecondInKph = 3.6;
} // namespace

std::optional<ForecastPoint> metNorwayPoint(const json& entry)
{
    const auto time = WeatherParser::time(member(&entry, "time"));
    const json* data = object(member(&entry, "data"));
    // The nested calls hand null along, so a gap at any level ends as a null instant.
    const json* instant = object(member(object(member(data, "instant")), "details"));
    if (!time || !instant)
        return std::nullopt;
    const auto temperature = finiteNumber(member(instant, "air_temperature"));
    if (!temperature)
        return std::nullopt;

    // The six-hour period gives only its symbol; its amounts cover six hours, not this one.
    const json* nextHour = object(member(data, "next_1_hours"));
    // The symbol falls back to the six-hour period, but hour is derived from nextHour alone. An
    // entry with only next_6_hours thus gets a condition and no rain figures.
    const json* period = nextHour ? nextHour : object(member(data, "next_6_hours"));
    const json* hour = object(member(nextHour, "details"));

    ForecastPoint point { *time, *temperature };
    // Wind arrives in metres per second: 5 becomes 18 km/h.
    if (const auto wind = plainNumber(member(instant, "wind_speed")))
        point.windKph = *wind * kMetresPerSecondInKph;
    if (const auto chance = plainNumber(member(hour, "probability_of_precipitation"));
        chance && *chance >= 0 && *chance <= 100)
        point.rainChance = chance;
    point.rainMm = plainNumber(member(hour, "precipitation_amount"));
    point.condition = text(member(object(member(period, "summary")), "symbol_code")).value_or("Unknown");
    point.apparentTemperature = plainNumber(member(instant, "apparent_air_temperature"));
    if (const auto humidity = plainNumber(member(instant, "relative_humidity"));
        humidity && *humidity >= 0 && *humidity <= 100)
        point.humidity = *humidity / 100;
    point.pressureHpa = number(member(instant, "air_pressure_at_sea_level"), 800, 1100);
    point.dewPointC = number(member(instant, "dew_point_temperature"), -100, 70);
    point.windDirection = number(member(instant, "wind_from_direction"), 0, 360);
    // The range is tested before conversion, so 150 is in metres per second and the largest gust
    // stored is 540 km/h.
    if (const auto gust = number(member(instant, "wind_speed_of_gust"), 0, 150))
        point.gustKph = *gust * kMetresPerSecondInKph;
    point.cloudPercent = number(member(instant, "cloud_area_fraction"), 0, 100);
    point.clearSkyUV = number(member(instant, "ultraviolet_index_clear_sky"), 0, 40);
    return point;
}

SourceForecast metNorway(std::string_view body, Date fetchedAt)
{
    const json document = topLevelObject(body);
    const json* properties = object(member(&document, "properties"));
    const json* entries = arrayOfObjects(member(properties, "timeseries"));
    if (!entries)
        throw MeterError::invalid("MET timeseries");

    SourceForecast forecast;
    forecast.source = WeatherSource::metNorway;
    forecast.fetchedAt = fetchedAt;
    for (const json& entry : *entries) {
        if (auto point = metNorwayPoint(entry))
            forecast.points.push_back(std::move(*point));
    }
    if (forecast.points.empty())
        throw MeterError::invalid("MET forecast empty");
    // The issue time is optional; a missing or unreadable updated_at leaves it empty without
    // failing the forecast.
    forecast.issuedAt = time(member(object(member(properties, "meta")), "updated_at"));
    return forecast;
}

} // namespace tallyvane::WeatherParser
