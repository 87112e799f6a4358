/*
 * Builds the request addresses for the hourly forecast and the current air quality, and turns the
 * two answers into SourceForecast and AirQualityReading records. The constants and the field table
 * tie the halves together: a variable is requested by the same name under which the parser later
 * reads it. parseForecast walks parallel arrays by index and skips unusable hours, while
 * parseAirQuality refuses the whole answer when its time, index or grid point fails. Nothing is
 * kept between calls, and the caller passes in the current time.
 */
#include "WeatherCore/OpenMeteo.h"

#include <array>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/HourFields.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::OpenMeteo {

namespace {

using HourFields::Field;
using nlohmann::json;

// 864,000 seconds are 240 hours, counted from the start of the current hour.
constexpr double kWindowSeconds = 864'000;
constexpr std::size_t kMostPoints = 240;
// In degrees. The service answers for a grid cell, so its coordinates rarely equal the ones
// requested.
constexpr double kGridTolerance = 0.5;
// Unix seconds, a moment in 2096. The bound makes a time given in milliseconds fail.
constexpr double kLatestTime = 4'000'000'000;
// Each name must also appear in kFields, in kTemperature or as the weather_code read in
// parseForecast; a variable missing here is simply never delivered.
constexpr const char* kHourlyVariables = "temperature_2m,apparent_temperature,precipitation_probability,precipitation,"
                                         "weather_code,wind_speed_10m,wind_gusts_10m,wind_direction_10m,"
                                         "relative_humidity_2m,dew_point_2m,pressure_msl,cloud_cover";
constexpr const char* kCurrentAirQuality = "us_aqi,pm2_5,pm10,carbon_monoxide,ozone,nitrogen_dioxide,sulphur_dioxide";
constexpr const char* kCoverage = "Open-Meteo best match of national weather models. Model run time is not supplied.";

// Bounds are in the unit the service delivers. The wind rows need no conversion because
// forecastURL asks for km/h. Humidity arrives as a percentage and is the only row with a trailing
// 100.
constexpr std::array<Field, 10> kFields { {
    { "wind_speed_10m", 0, 500, 1, &ForecastPoint::windKph },
    { "precipitation_probability", 0, 100, 1, &ForecastPoint::rainChance },
    { "precipitation", 0, 2000, 1, &ForecastPoint::rainMm },
    { "apparent_temperature", -120, 85, 1, &ForecastPoint::apparentTemperature },
    { "relative_humidity_2m", 0, 100, 1, &ForecastPoint::humidity, 100 },
    { "pressure_msl", 800, 1100, 1, &ForecastPoint::pressureHpa },
    { "dew_point_2m", -100, 65, 1, &ForecastPoint::dewPointC },
    { "wind_direction_10m", 0, 360, 1, &ForecastPoint::windDirection },
    { "wind_gusts_10m", 0, 600, 1, &ForecastPoint::gustKph },
    { "cloud_cover", 0, 100, 1, &ForecastPoint::cloudPercent },
} };
// Kept out of kFields because an hour without a temperature is dropped, while the table's fields
// may be absent. Its member pointer is null, so the loop over the table must not meet it.
constexpr Field kTemperature { "temperature_2m", -90, 65, 1, nullptr };

// The i-th element of the hourly series, or null past its end.
const json* element(const json& hourly, std::string_view key, std::size_t i)
{
    // A series may be shorter than the time list, so the index is checked against each one. The
    // pointer refers into the parsed document and must not outlive it.
    const json& values = series(key, hourly);
    return i < values.size() ? &values[i] : nullptr;
}

std::optional<double> hourTime(const json& value, double start)
{
    // Both ends of the window count: with a start of 1,000,000, times from 1,000,000 to 1,864,000
    // pass.
    const auto time = WeatherParser::lenientNumber(&value, -INFINITY, INFINITY);
    return time && *time >= start && *time <= start + kWindowSeconds ? time : std::nullopt;
}

MeterError airQualityError()
{
    return MeterError::invalid("Open-Meteo air-quality response");
}

} // namespace

std::string coordinateItems(double latitude, double longitude)
{
    // Two decimals keep the place to about a kilometre: 52.52437 is sent as 52.52.
    return fmt::format("latitude={:.2f}&longitude={:.2f}", latitude, longitude);
}

std::string forecastURL(double latitude, double longitude, const WeatherServiceConfiguration& services)
{
    // The parser depends on these options: unixtime gives the numbers hourTime compares, and kmh
    // matches the wind bounds. Seven days are at most 168 hours, below kMostPoints.
    return fmt::format("https://{}/v1/forecast?{}&hourly={}&forecast_days=7&timeformat=unixtime&timezone=GMT"
                       "&wind_speed_unit=kmh",
        services.openMeteoHost, coordinateItems(latitude, longitude), kHourlyVariables);
}

std::string airQualityQuery(double latitude, double longitude)
{
    return fmt::format(
        "{}&current={}&timeformat=unixtime&timezone=GMT", coordinateItems(latitude, longitude), kCurrentAirQuality);
}

std::string airQualityURL(double latitude, double longitude, const WeatherServiceConfiguration& services)
{
    return fmt::format(
        "https://{}/v1/air-quality?{}", services.openMeteoAirQualityHost, airQualityQuery(latitude, longitude));
}

std::string condition(std::int64_t code)
{
    // Neighbouring codes share a word: showers (80, 81) count as rain, 82 as heavy rain, freezing
    // drizzle (56, 57) as drizzle and freezing rain (66, 67) as sleet.
    switch (code) {
    case 0:
        return "Clear";
    case 1:
    case 2:
        return "Partly cloudy";
    case 3:
        return "Overcast";
    case 45:
    case 48:
        return "Fog";
    case 51:
    case 53:
    case 55:
    case 56:
    case 57:
        return "Drizzle";
    case 61:
    case 63:
    case 80:
    case 81:
        return "Rain";
    case 65:
    case 82:
        return "Heavy rain";
    case 66:
    case 67:
        return "Sleet";
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return "Snow";
    case 95:
    case 96:
    case 99:
        return "Thunderstorm";
    default:
        return "Unknown";
    }
}

const json& series(std::string_view key, const json& object)
{
    // Static because the function returns a reference, which must stay valid after the call when
    // the member is missing or not an array.
    static const json empty = json::array();
    const json* value = WeatherParser::member(&object, key);
    return value && value->is_array() ? *value : empty;
}

std::optional<double> concentration(std::string_view key, const json& object)
{
    return WeatherParser::lenientNumber(WeatherParser::member(&object, key), 0, 100'000);
}

SourceForecast parseForecast(std::string_view body, Date fetchedAt, Date now)
{
    const json document = parseGuarded(body);
    const json* hourly = WeatherParser::object(WeatherParser::member(&document, "hourly"));
    const json* times = WeatherParser::member(hourly, "time");
    if (!document.is_object() || !times || !times->is_array() || times->empty())
        throw MeterError::invalid("Open-Meteo hourly");

    // The window follows now, not fetchedAt, so parsing a stored body again later drops the hours
    // that have passed since.
    const double start = HourFields::hourStart(now);
    SourceForecast forecast;
    forecast.source = WeatherSource::openMeteo;
    forecast.fetchedAt = fetchedAt;
    std::set<double> seen;
    for (std::size_t i = 0; i < times->size(); ++i) {
        const auto time = hourTime((*times)[i], start);
        const auto temperature = HourFields::read(element(*hourly, kTemperature.key, i), kTemperature);
        // One bad hour is skipped without failing the forecast. It is also not recorded in seen,
        // so it counts neither as a duplicate nor towards the limit.
        if (!time || !temperature)
            continue;
        ForecastPoint point { dateFromUnixSeconds(*time), *temperature };
        for (const Field& field : kFields)
            point.*field.member = HourFields::read(element(*hourly, field.key, i), field);
        // The 0 to 99 bound keeps the cast in range; it cuts off any fraction. Without a usable
        // code the condition keeps its default, while an unlisted code such as 4 becomes
        // "Unknown".
        if (const auto code = WeatherParser::lenientNumber(element(*hourly, "weather_code", i), 0, 99))
            point.condition = condition(static_cast<std::int64_t>(*code));
        // The size is tested before the push, so the 240th usable hour is stored and a 241st
        // refuses the whole forecast, as does a repeated time.
        if (!seen.insert(*time).second || forecast.points.size() == kMostPoints)
            throw MeterError::invalid("Open-Meteo hourly points");
        forecast.points.push_back(std::move(point));
    }
    // Reached when the time list had entries but each was outside the window or had no usable
    // temperature.
    if (forecast.points.empty())
        throw MeterError::invalid("Open-Meteo hourly points");
    forecast.coverage = kCoverage;
    forecast.providerAttribution = WeatherProviderAttribution { "Open-Meteo", std::string(homeURL) };
    return forecast;
}

AirQualityReading parseAirQuality(std::string_view body, const Place& place, Date now)
{
    // Measured before parsing, so an oversized body costs no parsing work.
    if (body.size() > kAirQualityBodyLimit)
        throw airQualityError();
    const json document = parseGuarded(body);
    const json* current = WeatherParser::object(WeatherParser::member(&document, "current"));
    if (!document.is_object() || !current)
        throw airQualityError();
    const auto time = WeatherParser::lenientNumber(WeatherParser::member(current, "time"), 0, kLatestTime);
    const auto index = WeatherParser::lenientNumber(WeatherParser::member(current, "us_aqi"), 0, 500);
    const auto latitude = WeatherParser::lenientNumber(WeatherParser::member(&document, "latitude"), -90, 90);
    const auto longitude = WeatherParser::lenientNumber(WeatherParser::member(&document, "longitude"), -180, 180);
    // Written as a negated "within tolerance" so that a NaN difference, for which every comparison
    // is false, is refused too.
    if (!time || !index || !latitude || !longitude || !(std::abs(*latitude - place.latitude) <= kGridTolerance))
        throw airQualityError();
    // Takes the shorter way round the globe: 179.9 and -179.9 are 359.8 apart directly but 0.2
    // across the date line, so they match.
    const double apart = std::abs(*longitude - place.longitude);
    if (!(std::min(apart, 360 - apart) <= kGridTolerance))
        throw airQualityError();

    AirQualityReading reading;
    reading.fetchedAt = now;
    reading.validAt = dateFromUnixSeconds(*time);
    // The source string must be one that isConsistent knows, and the zone matches the timezone=GMT
    // of the request. An index of 41.5 is stored as 42. The coordinates kept are the service's
    // grid point, not the place.
    reading.reportedUSAirQuality = ProviderUSAirQualityIndex { "open-meteo",
        checkedInteger(std::round(*index)) /* halves away from zero */.value_or(0), "GMT", *latitude, *longitude };
    // Concentrations are optional: a missing one leaves its field empty and does not fail the
    // reading.
    reading.pm25 = concentration("pm2_5", *current);
    reading.pm10 = concentration("pm10", *current);
    reading.co = concentration("carbon_monoxide", *current);
    reading.o3 = concentration("ozone", *current);
    reading.no2 = concentration("nitrogen_dioxide", *current);
    reading.so2 = concentration("sulphur_dioxide", *current);
    // Comes last because the check looks at the filled reading. Stale data is reported as
    // unavailable, malformed data as invalid.
    if (!reading.isUsable(now))
        throw MeterError::unavailable("Open-Meteo air quality is outdated. It will retry automatically.");
    return reading;
}

} // namespace tallyvane::OpenMeteo
