/*
 * Turns a Visual Crossing timeline into a SourceForecast. The body is parsed once, the hours of
 * each day are appended to one list under a shared field layout, and the list is sorted after the
 * last day. A body without a non-empty list of days is an error, while a single day may lack
 * hours.
 */
#include "WeatherCore/VisualCrossingParser.h"

#include <array>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "WeatherCore/HourFields.h"
#include "WeatherCore/WeatherParserReading.h"

namespace tallyvane::VisualCrossingParser {

namespace {

using HourFields::Field;

// Each row binds a JSON key to the ForecastPoint member it fills.
constexpr std::array<Field, 10> kFields { {
    { "windspeed", 0, 500, 1, &ForecastPoint::windKph },
    { "precipprob", 0, 100, 1, &ForecastPoint::rainChance },
    { "precip", 0, 2000, 1, &ForecastPoint::rainMm },
    { "feelslike", -120, 85, 1, &ForecastPoint::apparentTemperature },
    { "humidity", 0, 100, 1, &ForecastPoint::humidity, 100 },
    { "pressure", 800, 1100, 1, &ForecastPoint::pressureHpa },
    { "dew", -100, 65, 1, &ForecastPoint::dewPointC },
    { "winddir", 0, 360, 1, &ForecastPoint::windDirection },
    { "windgust", 0, 600, 1, &ForecastPoint::gustKph },
    { "cloudcover", 0, 100, 1, &ForecastPoint::cloudPercent },
} };

// 864,000 seconds are ten days, the reach of the forecast from the current hour.
constexpr HourFields::Layout kLayout { "datetimeEpoch", 864'000, "temp", kFields, { "icon", "conditions" } };

} // namespace

// Uses the same layout as parse, so a single hour is read by the same rules as a whole forecast.
std::optional<ForecastPoint> point(const nlohmann::json& hour, double hourStart)
{
    return HourFields::point(hour, kLayout, hourStart);
}

SourceForecast parse(std::string_view body, Date fetchedAt, Date now)
{
    const auto document = parseGuarded(body);
    const auto* days = WeatherParser::arrayOfObjects(WeatherParser::member(&document, "days"));
    if (!document.is_object() || !days || days->empty())
        throw MeterError::invalid("Visual Crossing days");

    // Computed once, so every day is measured against the same hour.
    const double start = HourFields::hourStart(now);
    SourceForecast forecast;
    forecast.source = WeatherSource::visualCrossing;
    forecast.fetchedAt = fetchedAt;
    for (const auto& day : *days) {
        const auto* hours = WeatherParser::arrayOfObjects(WeatherParser::member(&day, "hours"));
        if (!hours)
            continue; // a day without hours contributes nothing
        HourFields::append(*hours, kLayout, start, forecast.points);
    }
    // Has to follow the loop, because it works on the points of all days together.
    HourFields::sortDistinct(forecast.points, "Visual Crossing hourly points");
    forecast.coverage = "Seven-day hourly forecast with the user's own Visual Crossing key.";
    forecast.providerAttribution = WeatherProviderAttribution { "Visual Crossing", "https://www.visualcrossing.com/" };
    return forecast;
}

} // namespace tallyvane::VisualCrossingParser
