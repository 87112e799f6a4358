/*
 * Turns a body from the cams_global model into an air-quality reading, once the body has shown
 * where its numbers come from. parse checks size and place, then source, licence and time steps,
 * then the grid cell and the age of the model run. Only after that does USAirQualityCalculator
 * read the same body for the values. Each failed check throws, so a returned reading carries the
 * provenance that was checked.
 */
#include <algorithm>
#include <cmath>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/AirQualityParsers.h"
#include "WeatherCore/USAirQualityCalculator.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::CAMSAirQualityParser {

namespace {

using nlohmann::json;
using WeatherParser::member;
using WeatherParser::object;

constexpr double kCellDegrees = 0.4;
// Rows run from 0 to 450 because both poles are included (180 / 0.4 = 450); columns run from 0 to
// 899, as 360° is the same meridian as 0°.
constexpr int kLastRow = 450;
constexpr int kColumns = 900;
constexpr double kCellTolerance = 0.00001;

MeterError provenanceError()
{
    return MeterError::invalid("CAMS air-quality provenance");
}

// A JSON number (not a Boolean), finite.
std::optional<double> number(const json* value)
{
    return WeatherParser::strictNumber(value, -INFINITY, INFINITY);
}

std::optional<double> wholeNumber(const json* value)
{
    const auto n = number(value);
    return n && std::trunc(*n) == *n ? n : std::nullopt;
}

// The centre of the 0.4° cell that holds the coordinate; rows stop at the poles, columns wrap.
std::pair<double, double> expectedCell(double latitude, double longitude)
{
    // Latitude 52.52 and longitude 13.405 give row 356 and column 484, so the centre is 52.4,
    // 13.6. Longitude 180 rounds to column 900, which wraps to column 0 at -180.
    const double row = std::clamp(std::round((latitude + 90) / kCellDegrees), 0.0, double(kLastRow));
    double column = std::fmod(std::round((longitude + 180) / kCellDegrees), kColumns);
    if (column < 0)
        column += kColumns;
    return { row * kCellDegrees - 90, column * kCellDegrees - 180 };
}

AirQualityProvenance provenance(const json& model, const json& coord)
{
    const auto time = [&](std::string_view key) {
        const auto seconds = wholeNumber(member(&model, key));
        if (!seconds)
            throw provenanceError();
        return dateFromUnixSeconds(*seconds);
    };
    const auto latitude = number(member(&coord, "lat"));
    const auto longitude = number(member(&coord, "lon"));
    AirQualityProvenance result { "cams_global", time("last_run_initialisation_time"),
        time("last_run_availability_time"), time("last_run_modification_time"), time("data_end_time"), 0, 0 };
    if (!latitude || !longitude)
        throw provenanceError();
    result.gridLatitude = *latitude;
    result.gridLongitude = *longitude;
    return result;
}

} // namespace

AirQualityReading parse(std::string_view body, const Place& place, Date now)
{
    if (body.size() > kBodyLimit || !Place::isValidCoordinate(place.latitude, place.longitude))
        throw provenanceError();
    const json document = parseGuarded(body);
    const json* model = object(member(&document, "model"));
    if (!document.is_object() || WeatherParser::text(member(&document, "source")) != "cams_global"
        || WeatherParser::text(member(&document, "license")) != "CC-BY-4.0" || !model)
        throw provenanceError();
    const auto chunk = wholeNumber(member(model, "chunk_time_length"));
    // An optional without a value is unequal to any number, so a missing field fails here just as
    // a wrong one does.
    if (number(member(model, "temporal_resolution_seconds")) != 3600
        || number(member(model, "update_interval_seconds")) != 43'200 || !chunk || *chunk < 26 || *chunk > 744)
        throw provenanceError();
    const json* coord = object(member(object(member(&document, "data")), "coord"));
    if (!coord)
        throw provenanceError();
    const AirQualityProvenance run = provenance(*model, *coord);

    const auto [cellLatitude, cellLongitude] = expectedCell(place.latitude, place.longitude);
    // Products such as 356 * 0.4 are not exact in binary, hence the tolerance. A body for a
    // neighbouring cell is off by 0.4° and is refused.
    if (!(std::abs(run.gridLatitude - cellLatitude) <= kCellTolerance)
        || !(std::abs(run.gridLongitude - cellLongitude) <= kCellTolerance))
        throw MeterError::invalid("CAMS air-quality grid location");
    if (!run.isCurrent(now))
        throw MeterError::unavailable("CAMS air-quality model is outdated. It will update automatically.");

    AirQualityReading reading = USAirQualityCalculator::estimate(body, std::nullopt, now);
    reading.provenance = run;
    // Whatever the estimate filled in, the reading leaves here without an EPA category, an
    // OpenWeather index or a reported US value, so model output does not pass for a reported
    // figure.
    reading.epaCategory.reset();
    reading.openWeatherIndex.reset();
    reading.reportedUSAirQuality.reset();
    return reading;
}

} // namespace tallyvane::CAMSAirQualityParser
