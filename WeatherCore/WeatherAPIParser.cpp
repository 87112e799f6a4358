/*
 * Turns a WeatherAPI forecast document into a SourceForecast. parse reads the text and hands the
 * document to parseDocument, which checks its outer shape, runs each hour entry through point,
 * then sorts the points and adds the air quality. A bad outer shape or too many points throws,
 * while a day without a usable hour list, an hour that gives no point or a missing air quality is
 * just left out.
 */
#include "WeatherCore/WeatherAPIParser.h"

#include <array>
#include <cmath>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/HourFields.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::WeatherAPIParser {

namespace {

using HourFields::Field;
using nlohmann::json;

constexpr std::size_t kMostDays = 3;
constexpr std::size_t kMostHours = 72;
constexpr double kLargestConcentration = 100'000;

// Each row ties a JSON key to its accepted range and the ForecastPoint member it fills, so a new
// hourly value needs a row here and no new parsing code.
constexpr std::array<Field, 10> kFields { {
    { "wind_kph", 0, 500, 1, &ForecastPoint::windKph },
    { "chance_of_rain", 0, 100, 1, &ForecastPoint::rainChance },
    { "precip_mm", 0, 2000, 1, &ForecastPoint::rainMm },
    { "feelslike_c", -120, 85, 1, &ForecastPoint::apparentTemperature },
    { "humidity", 0, 100, 1, &ForecastPoint::humidity, 100 },
    { "pressure_mb", 800, 1100, 1, &ForecastPoint::pressureHpa },
    { "dewpoint_c", -100, 65, 1, &ForecastPoint::dewPointC },
    { "wind_degree", 0, 360, 1, &ForecastPoint::windDirection },
    { "gust_kph", 0, 600, 1, &ForecastPoint::gustKph },
    { "cloud", 0, 100, 1, &ForecastPoint::cloudPercent },
} };

// The 72 hours from the current one: [h, h + 259,200).
constexpr HourFields::Layout kLayout { "time_epoch", 259'199, "temp_c", kFields, {} };

std::optional<double> concentration(const json* quality, std::string_view key)
{
    // Shared by the six pollutants, so they have one range, 0 to 100,000, and an absent result
    // stays apart from a measured zero.
    return WeatherParser::lenientNumber(WeatherParser::member(quality, key), 0, kLargestConcentration);
}

} // namespace

std::optional<ForecastPoint> point(const json& hour, double hourStart)
{
    auto result = HourFields::point(hour, kLayout, hourStart);
    // The condition is nested text and so is read apart from the table. Without a text it becomes
    // "Unknown", and the hour still counts.
    if (result)
        result->condition
            = WeatherParser::text(WeatherParser::member(WeatherParser::member(&hour, "condition"), "text"))
                  .value_or("Unknown");
    return result;
}

std::optional<AirQualityReading> airQuality(const json& document, Date fetchedAt)
{
    const json* quality = WeatherParser::object(
        WeatherParser::member(WeatherParser::object(WeatherParser::member(&document, "current")), "air_quality"));
    if (!quality)
        return std::nullopt;
    const auto index = WeatherParser::lenientNumber(WeatherParser::member(quality, "us-epa-index"), 1, 6);
    AirQualityReading reading;
    reading.fetchedAt = fetchedAt;
    // Only whole indexes become a category: 3.0 gives 3, while 2.5 is dropped rather than rounded
    // into a neighbouring one.
    if (index && std::trunc(*index) == *index)
        reading.epaCategory = checkedInteger(*index);
    reading.pm25 = concentration(quality, "pm2_5");
    reading.pm10 = concentration(quality, "pm10");
    // The category, PM2.5 or PM10 must be there for a reading to exist; a document with only the
    // four gases below gives none.
    if (!reading.epaCategory && !reading.pm25 && !reading.pm10)
        return std::nullopt;
    reading.co = concentration(quality, "co");
    reading.o3 = concentration(quality, "o3");
    reading.no2 = concentration(quality, "no2");
    reading.so2 = concentration(quality, "so2");
    return reading;
}

SourceForecast parseDocument(const json& document, Date fetchedAt, Date now)
{
    const json* days = WeatherParser::arrayOfObjects(
        WeatherParser::member(WeatherParser::object(WeatherParser::member(&document, "forecast")), "forecastday"));
    // One to three days are accepted. An "error" member rejects the document even when a forecast
    // stands beside it.
    if (!document.is_object() || document.empty() || document.contains("error") || !days || days->empty()
        || days->size() > kMostDays)
        throw MeterError::invalid("WeatherAPI free forecast");

    // Taken once, so that the hours of all days are measured against the same start.
    const double start = HourFields::hourStart(now);
    SourceForecast forecast;
    forecast.source = WeatherSource::weatherAPI;
    forecast.fetchedAt = fetchedAt;
    for (const json& day : *days) {
        const json* hours = WeatherParser::arrayOfObjects(WeatherParser::member(&day, "hour"));
        if (!hours)
            continue;
        for (const json& hour : *hours) {
            if (auto p = point(hour, start))
                forecast.points.push_back(std::move(*p));
        }
    }
    // Counted before sortDistinct runs, so the limit applies to the points as collected, repeated
    // times included.
    if (forecast.points.size() > kMostHours)
        throw MeterError::invalid("WeatherAPI hourly points");
    HourFields::sortDistinct(forecast.points, "WeatherAPI hourly points");
    forecast.coverage = "Three-day free forecast. Model issue time is not provided; current.last_updated_epoch is "
                        "not a forecast issue time. UV is omitted because it is not clear-sky UV.";
    forecast.providerAttribution = WeatherProviderAttribution { "WeatherAPI.com", "https://www.weatherapi.com/" };
    forecast.airQuality = airQuality(document, fetchedAt);
    return forecast;
}

SourceForecast parse(std::string_view body, Date fetchedAt, Date now)
{
    // The document is a temporary that lives until parseDocument returns; the forecast must
    // therefore not keep pointers into it.
    return parseDocument(parseGuarded(body), fetchedAt, now);
}

} // namespace tallyvane::WeatherAPIParser
