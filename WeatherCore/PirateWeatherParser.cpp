/*
 * Turns the hourly block of a forecast body into a SourceForecast. A constant layout describes the
 * keys, ranges and conversions, and the shared HourFields code applies it, both for the whole list
 * in parse and for a single hour in point. A change to the table therefore affects both.
 */
#include "WeatherCore/PirateWeatherParser.h"

#include <array>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/HourFields.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::PirateWeatherParser {

namespace {

using HourFields::Field;

// One metre per second is 3,600 metres an hour, or 3.6 km/h.
constexpr double kMetresPerSecondInKph = 3.6;

// Bounds apply to the service's own units, before the factor: a windSpeed of 10 becomes 36 km/h,
// and a precipProbability of 0.35 becomes 35 percent. Humidity stays a fraction.
constexpr std::array<Field, 10> kFields { {
    { "windSpeed", 0, 150, kMetresPerSecondInKph, &ForecastPoint::windKph },
    { "precipProbability", 0, 1, 100, &ForecastPoint::rainChance },
    { "precipIntensity", 0, 500, 1, &ForecastPoint::rainMm },
    { "apparentTemperature", -120, 85, 1, &ForecastPoint::apparentTemperature },
    { "humidity", 0, 1, 1, &ForecastPoint::humidity },
    { "pressure", 800, 1100, 1, &ForecastPoint::pressureHpa },
    { "dewPoint", -100, 65, 1, &ForecastPoint::dewPointC },
    { "windBearing", 0, 360, 1, &ForecastPoint::windDirection },
    { "windGust", 0, 200, kMetresPerSecondInKph, &ForecastPoint::gustKph },
    { "cloudCover", 0, 1, 100, &ForecastPoint::cloudPercent },
} };

// The window is 864,000 seconds, or ten days.
constexpr HourFields::Layout kLayout { "time", 864'000, "temperature", kFields, { "summary", "icon" } };

} // namespace

// hourStart is in Unix seconds, as HourFields::hourStart returns it.
std::optional<ForecastPoint> point(const nlohmann::json& hour, double hourStart)
{
    return HourFields::point(hour, kLayout, hourStart);
}

SourceForecast parse(std::string_view body, Date fetchedAt, Date now)
{
    const auto document = parseGuarded(body);
    const auto* hours = WeatherParser::arrayOfObjects(
        WeatherParser::member(WeatherParser::object(WeatherParser::member(&document, "hourly")), "data"));
    if (!document.is_object() || !hours || hours->empty())
        throw MeterError::invalid("Pirate Weather hourly");

    // Taken from now, so a body fetched earlier is still cut at the present hour.
    const double start = HourFields::hourStart(now);
    SourceForecast forecast;
    forecast.source = WeatherSource::pirateWeather;
    forecast.fetchedAt = fetchedAt;
    HourFields::append(*hours, kLayout, start, forecast.points);
    // Runs on the complete list, since order and repeated times can only be judged once every hour
    // is in.
    HourFields::sortDistinct(forecast.points, "Pirate Weather hourly points");
    forecast.coverage = "Hourly forecast with the user's own Pirate Weather key.";
    forecast.providerAttribution = WeatherProviderAttribution { "Pirate Weather", "https://pirateweather.net/" };
    return forecast;
}

} // namespace tallyvane::PirateWeatherParser
