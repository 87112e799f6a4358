/*
 * Feeds the Pirate Weather, Visual Crossing and WeatherAPI parsers with saved answers and with
 * small JSON bodies built here, and checks the points they return. The builders wrap a list of
 * hours in each service's own nesting, so one test can put the same question to several parsers. A
 * bad optional field is left empty, a bad temperature drops its hour, and a body without usable
 * hours, or with repeated ones, fails as a whole with a fixed sentence. The last test adds
 * Open-Meteo to compare how percentages are converted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "WeatherCore/OpenMeteo.h"
#include "WeatherCore/PirateWeatherParser.h"
#include "WeatherCore/VisualCrossingParser.h"
#include "WeatherCore/WeatherAPIParser.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// Deliberately not on the full hour: the parsers keep points from 10:00, the start of the current
// hour, and a window that began at 10:37 would lose the point at kHour.
const Date kNow = utc(2026, 3, 4, 10, 37);
const double kHour = unixSeconds(utc(2026, 3, 4, 10));

// The full sentence of a parser's error. The detail names the part that failed, so comparing the
// whole text also proves which check refused the body.
std::string invalid(const std::string& detail)
{
    return "Response changed or could not be read (" + detail + ").";
}

std::string pirateBody(std::vector<json> hours)
{
    return json { { "hourly", { { "data", std::move(hours) } } } }.dump();
}

std::string crossingBody(std::vector<json> hours)
{
    // The extra braces matter: they make "days" an array holding one object, where one pair fewer
    // would make it the object itself.
    return json { { "days", { { { "hours", std::move(hours) } } } } }.dump();
}

std::string weatherAPIBody(std::vector<json> hours, int days = 1)
{
    // Only the first day carries the hours and the others have empty lists, so the number of days
    // can be varied without adding or repeating a point.
    json forecastDays = json::array();
    for (int i = 0; i < days; ++i)
        forecastDays.push_back({ { "hour", i == 0 ? json(hours) : json::array() } });
    return json { { "forecast", { { "forecastday", forecastDays } } } }.dump();
}

// The times kept from hours stamped at these offsets from 10:00.
template <class Parse, class Make>
std::vector<double> keptOffsets(Parse parse, Make make, const std::vector<double>& offsets)
{
    // Each offset becomes an hour stamped kHour + offset, and kHour is taken off again after
    // parsing. What comes back shows both which hours were kept and the order they were put in.
    std::vector<json> hours;
    for (const double offset : offsets)
        hours.push_back(make(kHour + offset));
    std::vector<double> kept;
    for (const auto& point : parse(hours).points)
        kept.push_back(unixSeconds(point.time) - kHour);
    return kept;
}

} // namespace

TEST(PirateWeatherParser, RealAnswer)
{
    const Date now = utc(2026, 2, 6, 21, 30);
    const auto forecast = PirateWeatherParser::parse(testData("pirateweather_nyc.json"), now, now);
    EXPECT_EQ(forecast.source, WeatherSource::pirateWeather);
    ASSERT_EQ(forecast.points.size(), 48U);
    const ForecastPoint& first = forecast.points[0];
    // At 21:30 the hour that began at 21:00 is still the current one and comes first.
    EXPECT_EQ(first.time, utc(2026, 2, 6, 21));
    EXPECT_DOUBLE_EQ(first.temperature, -2.19);
    EXPECT_EQ(first.condition, "Mostly Cloudy");
    // Wind arrives in metres per second and is kept in km/h, so 3.6 m/s becomes 12.96.
    EXPECT_DOUBLE_EQ(*first.windKph, 3.6 * 3.6);
    EXPECT_DOUBLE_EQ(*first.rainChance, 16);
    EXPECT_DOUBLE_EQ(*first.cloudPercent, 77);
    EXPECT_DOUBLE_EQ(*first.humidity, 0.7);
    EXPECT_FALSE(first.clearSkyUV);
    EXPECT_EQ(forecast.coverage, "Hourly forecast with the user's own Pirate Weather key.");
    EXPECT_EQ(forecast.providerAttribution->name, "Pirate Weather");
}

TEST(PirateWeatherParser, FieldsBoundsAndConversions)
{
    // The given values are merged over a valid hour, so a case can add fields or replace the
    // temperature. A case whose hour is dropped would make at(0) throw.
    const auto read = [](json values) {
        json hour { { "time", kHour }, { "temperature", 5 } };
        hour.update(values);
        return PirateWeatherParser::parse(pirateBody({ hour }), kNow, kNow).points.at(0);
    };
    // Wind and gust are multiplied by 3.6, chance and cloud become percentages, and humidity stays
    // a fraction. The summary is a number here, so the condition falls back to the icon.
    auto p = read({ { "windSpeed", 10 }, { "windGust", 15 }, { "precipProbability", 0.35 }, { "cloudCover", 0.5 },
        { "humidity", 0.8 }, { "summary", 3 }, { "icon", "rain" } });
    EXPECT_DOUBLE_EQ(*p.windKph, 36);
    EXPECT_DOUBLE_EQ(*p.gustKph, 54);
    EXPECT_DOUBLE_EQ(*p.rainChance, 35);
    EXPECT_DOUBLE_EQ(*p.cloudPercent, 50);
    EXPECT_DOUBLE_EQ(*p.humidity, 0.8);
    EXPECT_EQ(p.condition, "rain");

    // A wind out of range empties only that field and the hour survives. A temperature written as
    // a numeric string is accepted, and with neither summary nor icon the condition is Unknown.
    p = read({ { "windSpeed", 151 }, { "temperature", "12.5" } });
    EXPECT_FALSE(p.windKph);
    EXPECT_EQ(p.temperature, 12.5);
    EXPECT_EQ(p.condition, "Unknown");

    for (const json& temperature : { json("12,5"), json(" 12.5"), json(65.1), json(nullptr), json(true) }) {
        json hour { { "time", kHour }, { "temperature", temperature } };
        // The second, valid hour keeps the body from failing as empty, so a refused temperature
        // shows up as one point instead of two.
        const std::string text = pirateBody({ hour, { { "time", kHour + 3600 }, { "temperature", 1 } } });
        const auto points = PirateWeatherParser::parse(text, kNow, kNow).points;
        EXPECT_EQ(points.size(), temperature.is_boolean() ? 2U : 1U) << temperature; // true reads as 1
    }
}

TEST(KeyedForecastParsers, WindowOfTenDaysFromTheCurrentHour)
{
    const auto pirate
        = [](const std::vector<json>& hours) { return PirateWeatherParser::parse(pirateBody(hours), kNow, kNow); };
    const auto crossing
        = [](const std::vector<json>& hours) { return VisualCrossingParser::parse(crossingBody(hours), kNow, kNow); };
    // Out of order on purpose, to show the sorting. 864,000 seconds are ten days counted from
    // 10:00; one second more is dropped, and so is the hour before the current one.
    const std::vector<double> offsets { 864'001, -3600, 0, 864'000, 3600 };
    const std::vector<double> expected { 0, 3600, 864'000 }; // sorted, the window's ends included
    EXPECT_EQ(keptOffsets(
                  pirate,
                  [](double t) {
                      return json { { "time", t }, { "temperature", 1 } };
                  },
                  offsets),
        expected);
    EXPECT_EQ(keptOffsets(
                  crossing,
                  [](double t) {
                      return json { { "datetimeEpoch", t }, { "temp", 1 } };
                  },
                  offsets),
        expected);

    const auto api
        = [](const std::vector<json>& hours) { return WeatherAPIParser::parse(weatherAPIBody(hours), kNow, kNow); };
    // WeatherAPI has a shorter window with an open end: 259,200 seconds are three days, so the
    // last second before is kept and the end itself is not.
    EXPECT_EQ(keptOffsets(api,
                  [](double t) {
                      return json { { "time_epoch", t }, { "temp_c", 1 } };
                  },
                  { -3600, 0, 259'199, 259'200 }),
        (std::vector<double> { 0, 259'199 }));
}

TEST(KeyedForecastParsers, EmptyOrRepeatedHoursFailTheBody)
{
    const json hour { { "time", kHour }, { "temperature", 1 } };
    const json crossingHour { { "datetimeEpoch", kHour }, { "temp", 1 } };
    const json apiHour { { "time_epoch", kHour }, { "temp_c", 1 } };
    // A missing or empty container is reported under its own name, while hours that are present
    // but unusable are reported as hourly points. Two hours with the same time fail the body;
    // neither is silently dropped.
    const std::vector<std::pair<std::function<void()>, std::string>> cases {
        { [] { PirateWeatherParser::parse("[]", kNow, kNow); }, "Pirate Weather hourly" },
        { [] { PirateWeatherParser::parse(pirateBody({}), kNow, kNow); }, "Pirate Weather hourly" },
        { [&] {
             PirateWeatherParser::parse(pirateBody({ hour, hour }), kNow, kNow);
         },
            "Pirate Weather hourly points" },
        { [] { PirateWeatherParser::parse(pirateBody({ json::object() }), kNow, kNow); },
            "Pirate Weather hourly points" },
        { [] { VisualCrossingParser::parse(R"({"days":[]})", kNow, kNow); }, "Visual Crossing days" },
        { [] { VisualCrossingParser::parse(R"({"days":[{},{"hours":null}]})", kNow, kNow); },
            "Visual Crossing hourly points" },
        { [&] {
             VisualCrossingParser::parse(crossingBody({ crossingHour, crossingHour }), kNow, kNow);
         },
            "Visual Crossing hourly points" },
        { [&] { WeatherAPIParser::parse(weatherAPIBody({ apiHour }, 4), kNow, kNow); }, "WeatherAPI free forecast" },
        { [] { WeatherAPIParser::parse(R"({"error":{},"forecast":{"forecastday":[{}]}})", kNow, kNow); },
            "WeatherAPI free forecast" },
        { [] { WeatherAPIParser::parse("{}", kNow, kNow); }, "WeatherAPI free forecast" },
        { [&] {
             WeatherAPIParser::parse(weatherAPIBody({ apiHour, apiHour }), kNow, kNow);
         },
            "WeatherAPI hourly points" },
    };
    for (const auto& [call, detail] : cases)
        expectSentence(call, invalid(detail));
    // Text that is not JSON does not get the sentence: the library's own parse_error comes
    // through, so a caller has to expect both kinds of failure.
    EXPECT_THROW(VisualCrossingParser::parse("days", kNow, kNow), json::parse_error);
    expectSentence([] { VisualCrossingParser::parse(testData("visualcrossing_knoxville_no_hours.json"), kNow, kNow); },
        invalid("Visual Crossing hourly points"));
}

TEST(VisualCrossingParser, RealAnswerAndConversions)
{
    const Date now = utc(2024, 1, 4, 11, 20);
    const auto forecast = VisualCrossingParser::parse(testData("visualcrossing_bordils.json"), now, now);
    ASSERT_EQ(forecast.points.size(), 2U);
    EXPECT_EQ(forecast.points[0].time, utc(2024, 1, 4, 11));
    EXPECT_EQ(forecast.points[0].condition, "partly-cloudy-day");
    EXPECT_DOUBLE_EQ(*forecast.points[0].humidity, 0.7996);
    EXPECT_DOUBLE_EQ(*forecast.points[0].windKph, 16.6);
    EXPECT_EQ(forecast.coverage, "Seven-day hourly forecast with the user's own Visual Crossing key.");

    // Humidity comes in percent and is stored as a fraction, but wind is already in km/h and the
    // rain chance already in percent, so 36 and 35 stay as they are. The gust of 601 is out of
    // range and is left empty.
    json hour { { "datetimeEpoch", kHour }, { "temp", 3 }, { "humidity", 80 }, { "windspeed", 36 },
        { "precipprob", 35 }, { "windgust", 601 }, { "conditions", "Rain" } };
    const auto p = VisualCrossingParser::parse(crossingBody({ hour }), kNow, kNow).points.at(0);
    EXPECT_DOUBLE_EQ(*p.humidity, 0.8);
    // Comparing the optional itself with a number fails cleanly when it is empty, where
    // dereferencing it would not.
    EXPECT_EQ(p.windKph, 36);
    EXPECT_EQ(p.rainChance, 35);
    EXPECT_FALSE(p.gustKph);
    EXPECT_EQ(p.condition, "Rain");
}

TEST(WeatherAPIParser, RealAnswerWithAirQuality)
{
    const Date now = utc(2021, 8, 27, 23, 10);
    const auto forecast = WeatherAPIParser::parse(testData("weatherapi_1day_aqi.json"), now, now);
    EXPECT_EQ(forecast.source, WeatherSource::weatherAPI);
    // Hours before 23:00 UTC would be dropped, so a count of 24 means the saved day begins no
    // earlier than that in UTC.
    ASSERT_EQ(forecast.points.size(), 24U);
    EXPECT_EQ(forecast.points[0].condition, "Partly cloudy");
    EXPECT_DOUBLE_EQ(*forecast.points[0].humidity, 0.83);
    EXPECT_DOUBLE_EQ(*forecast.points[0].gustKph, 15.5);
    ASSERT_TRUE(forecast.airQuality);
    EXPECT_EQ(forecast.airQuality->epaCategory, 1);
    EXPECT_DOUBLE_EQ(*forecast.airQuality->pm25, 4);
    EXPECT_EQ(forecast.airQuality->fetchedAt, now);
    // The EPA index is a category from 1 to 6, not a value on the AQI scale, so it must not fill
    // usAQI.
    EXPECT_FALSE(forecast.airQuality->usAQI);
}

TEST(WeatherAPIParser, HourCountConditionAndAirQuality)
{
    std::vector<json> hours;
    // The 73 hours are half an hour apart and span 36 hours, well inside the three-day window.
    // Only their number can be the reason for the failure; 72, three days of 24, pass.
    for (int i = 0; i < 73; ++i)
        hours.push_back({ { "time_epoch", kHour + 1800.0 * i }, { "temp_c", 1 } });
    expectSentence(
        [&] { WeatherAPIParser::parse(weatherAPIBody(hours), kNow, kNow); }, invalid("WeatherAPI hourly points"));
    hours.pop_back();
    EXPECT_EQ(WeatherAPIParser::parse(weatherAPIBody(hours), kNow, kNow).points.size(), 72U);

    // The condition has a code but no text, and the code alone gives no name.
    const json hour { { "time_epoch", kHour }, { "temp_c", 1 }, { "humidity", 65 },
        { "condition", { { "code", 1 } } } };
    const auto point = WeatherAPIParser::parse(weatherAPIBody({ hour }), kNow, kNow).points.at(0);
    EXPECT_DOUBLE_EQ(*point.humidity, 0.65);
    EXPECT_EQ(point.condition, "Unknown");

    const auto quality = [](json values) {
        return WeatherAPIParser::airQuality(json { { "current", { { "air_quality", values } } } }, kNow);
    };
    // The index must be a whole number within its range. When it is refused and no other value can
    // carry the result, nothing is returned; carbon monoxide alone is not enough for that.
    EXPECT_EQ(quality({ { "us-epa-index", 2 } })->epaCategory, 2);
    EXPECT_FALSE(quality({ { "us-epa-index", 2.5 } }));
    EXPECT_FALSE(quality({ { "us-epa-index", 7 }, { "co", 3 } }));
    // A valid PM10 value is enough for a result, even as a numeric string. The index of 7 and the
    // negative SO2 are then left empty one by one.
    const auto particulate = quality({ { "us-epa-index", 7 }, { "pm10", "8.5" }, { "so2", -1 } });
    ASSERT_TRUE(particulate);
    EXPECT_FALSE(particulate->epaCategory);
    EXPECT_EQ(particulate->pm10, 8.5);
    EXPECT_FALSE(particulate->so2);
    // An air_quality that is not an object gives no result instead of an exception.
    EXPECT_FALSE(WeatherAPIParser::airQuality(json { { "current", { { "air_quality", 1 } } } }, kNow));
}

// A humidity in percent becomes the fraction it names, not the nearest product of it and 0.01
// (35 × 0.01 is 0.35000000000000003, which reached the exported CSV).
TEST(KeyedForecastParsers, PercentHumidityReadsAsItsExactFraction)
{
    using Read = std::function<std::optional<double>(double)>;
    // Each reader puts one percentage through a whole parse and returns the stored humidity, so
    // the conversion is tested as a forecast would meet it.
    const std::vector<std::pair<const char*, Read>> parsers {
        { "Visual Crossing",
            [](double percent) {
                const json hour { { "datetimeEpoch", kHour }, { "temp", 3 }, { "humidity", percent } };
                return VisualCrossingParser::parse(crossingBody({ hour }), kNow, kNow).points.at(0).humidity;
            } },
        { "WeatherAPI",
            [](double percent) {
                const json hour { { "time_epoch", kHour }, { "temp_c", 3 }, { "humidity", percent } };
                return WeatherAPIParser::parse(weatherAPIBody({ hour }), kNow, kNow).points.at(0).humidity;
            } },
        { "Open-Meteo",
            [](double percent) {
                // Open-Meteo sends one array per quantity, matched by position, so a single hour
                // is three arrays of one element.
                const json hourly { { "time", { kHour } }, { "temperature_2m", { 3 } },
                    { "relative_humidity_2m", { percent } } };
                const std::string body = json { { "hourly", hourly } }.dump();
                return OpenMeteo::parseForecast(body, kNow, kNow).points.at(0).humidity;
            } },
    };
    const std::pair<double, double> cases[] { { 35, 0.35 }, { 7, 0.07 }, { 58, 0.58 }, { 0, 0 }, { 100, 1 } };
    // EXPECT_EQ is needed here: EXPECT_DOUBLE_EQ tolerates a few units in the last place and would
    // accept 0.35000000000000003 for 0.35.
    for (const auto& [name, read] : parsers)
        for (const auto& [percent, fraction] : cases)
            EXPECT_EQ(read(percent), fraction) << name << " " << percent;
}
