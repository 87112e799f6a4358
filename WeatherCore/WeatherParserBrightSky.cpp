/*
 * Reads a Bright Sky body into hourly points from a single station. brightSky first picks the
 * nearest forecast station, then collects that station's records and indexes them by time, and
 * then turns each record into a point. The index must be complete before the first point is built,
 * because a point also reads the record one hour later. Records and station are held as pointers
 * into the parsed document, which has to outlive them.
 */
#include <limits>
#include <map>

#include "MeterCore/MeterError.h"
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::WeatherParser {

namespace {

constexpr double kLargestStationDistance = 50'000;
constexpr const char* kNoStation = "No DWD forecast station within 50 km. Using the other sources.";
constexpr const char* kNoHours = "DWD has no hourly forecast for this place yet.";

struct Station {
    const json* source = nullptr;
    double distance = 0;
    std::int64_t id = 0;
};

// The nearest forecast station within 50 km; the earlier one wins a tie.
Station nearestStation(const json& sources)
{
    const json* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const json& source : sources) {
        // Written as a negated <=, the limit also drops a NaN distance. Of stations at 60 000, 12
        // 000 and 8 000 metres, the first is skipped and the last is chosen.
        const auto distance = plainNumber(member(&source, "distance"));
        if (text(member(&source, "observation_type")) != "forecast" || !distance
            || !(*distance <= kLargestStationDistance))
            continue;
        if (!nearest || *distance < nearestDistance) {
            nearest = &source;
            nearestDistance = *distance;
        }
    }
    // With no station found, member(nullptr) leads to an empty id. A nearest station without an
    // integer id fails the same way; the next nearest is not tried.
    const auto id = integer(member(nearest, "id"));
    if (!nearest || !id)
        throw MeterError::unavailable(kNoStation);
    return { nearest, nearestDistance, *id };
}

} // namespace

// A record describes the hour that begins at its timestamp; the rain and gust of that hour sit
// in the record stamped one hour later.
std::optional<ForecastPoint> brightSkyPoint(const json& record, const std::map<Date, const json*>& recordsByTime)
{
    const auto time = WeatherParser::time(member(&record, "timestamp"));
    const auto temperature = finiteNumber(member(&record, "temperature"));
    if (!time || !temperature)
        return std::nullopt;
    // The 10:00 point takes its rain and gust from the 11:00 record. When no such record exists,
    // next is null and those fields stay empty, but the point is still made.
    const auto found = recordsByTime.find(*time + Seconds(3600));
    const json* next = found == recordsByTime.end() ? nullptr : found->second;

    ForecastPoint point { *time, *temperature };
    point.windKph = plainNumber(member(&record, "wind_speed"));
    // A chance outside 0 to 100 is left absent, not clamped.
    if (const auto chance = plainNumber(member(next, "precipitation_probability"));
        chance && *chance >= 0 && *chance <= 100)
        point.rainChance = chance;
    point.rainMm = plainNumber(member(next, "precipitation"));
    point.condition = text(member(&record, "icon")).value_or(text(member(&record, "condition")).value_or("Unknown"));
    // Percent becomes a fraction: 80 is stored as 0.8.
    if (const auto humidity = number(member(&record, "relative_humidity"), 0, 100))
        point.humidity = *humidity / 100;
    point.pressureHpa = number(member(&record, "pressure_msl"), 800, 1100);
    point.dewPointC = number(member(&record, "dew_point"), -100, 70);
    point.windDirection = number(member(&record, "wind_direction"), 0, 360);
    point.gustKph = number(member(next, "wind_gust_speed"), 0, 540);
    point.cloudPercent = number(member(&record, "cloud_cover"), 0, 100);
    return point;
}

SourceForecast brightSky(std::string_view body, Date fetchedAt)
{
    const json document = topLevelObject(body);
    const json* sources = arrayOfObjects(member(&document, "sources"));
    const json* weather = arrayOfObjects(member(&document, "weather"));
    if (!sources || !weather)
        throw MeterError::invalid("Bright Sky forecast");
    const Station station = nearestStation(*sources);

    std::vector<const json*> records;
    std::map<Date, const json*> recordsByTime;
    for (const json& record : *weather) {
        // A record without an integer source_id compares unequal to the station's id and is
        // skipped. Mixing stations here would let one station's rain fill another's hour.
        if (integer(member(&record, "source_id")) != station.id)
            continue;
        records.push_back(&record);
        if (const auto time = WeatherParser::time(member(&record, "timestamp")))
            recordsByTime.emplace(*time, &record); // the first record of a time wins
    }

    SourceForecast forecast;
    forecast.source = WeatherSource::brightSky;
    forecast.fetchedAt = fetchedAt;
    // Walks the records in body order; those without a readable time or temperature give no point
    // and are passed over.
    for (const json* record : records) {
        if (auto point = brightSkyPoint(*record, recordsByTime))
            forecast.points.push_back(std::move(*point));
    }
    if (forecast.points.empty())
        throw MeterError::unavailable(kNoHours);
    forecast.station = text(member(station.source, "station_name"));
    forecast.stationDistanceMetres = station.distance;
    forecast.probabilityStationID = text(member(station.source, "wmo_station_id"));
    return forecast;
}

} // namespace tallyvane::WeatherParser
