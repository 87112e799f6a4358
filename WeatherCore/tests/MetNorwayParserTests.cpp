/*
 * Feeds MET Norway JSON to the parser and compares the resulting points, times and errors, then
 * checks the request address. A recorded answer goes through metNorway as a whole, while entry and
 * body build small ones, so that a case states just the fields it is about. metNorwayPoint reads a
 * single entry and returns an empty optional if it cannot be used; metNorway fails when no usable
 * entry is left.
 */
#include <gtest/gtest.h>

#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

const Date kFetched = utc(2022, 5, 18, 21, 5);

// Builds the full sentence around a detail, so the table of errors can list the details alone.
std::string invalid(const std::string& detail)
{
    return "Response changed or could not be read (" + detail + ").";
}

// One timeseries entry with the given instant details and periods.
json entry(json details, json periods = json::object())
{
    json data { { "instant", { { "details", std::move(details) } } } };
    // Merges at the top level, so period objects such as next_1_hours end up beside "instant" and
    // not inside it.
    data.update(periods);
    return { { "time", "2025-03-04T12:00:00Z" }, { "data", std::move(data) } };
}

// Adds no "meta" object, which is why a forecast made from this text has no issue time.
std::string body(std::vector<json> entries)
{
    return json { { "properties", { { "timeseries", std::move(entries) } } } }.dump();
}

// Falls back to a default point after recording the failure, so a test goes on to its other checks
// and never dereferences an empty optional.
ForecastPoint onlyPoint(const json& e)
{
    const auto point = WeatherParser::metNorwayPoint(e);
    EXPECT_TRUE(point);
    return point.value_or(ForecastPoint {});
}

} // namespace

TEST(MetNorwayParser, RealAnswerKeepsEveryEntryInOrder)
{
    const auto forecast = WeatherParser::metNorway(testData("metno_complete_79entries.json"), kFetched);
    EXPECT_EQ(forecast.source, WeatherSource::metNorway);
    EXPECT_EQ(forecast.fetchedAt, kFetched);
    EXPECT_EQ(forecast.issuedAt, utc(2022, 5, 18, 20, 36, 5));
    // ASSERT, because the checks below use the first and last points and index 77; with fewer
    // points they would read out of range.
    ASSERT_EQ(forecast.points.size(), 79U);
    EXPECT_EQ(forecast.points.front().time, utc(2022, 5, 18, 21));
    EXPECT_EQ(forecast.points.back().time, utc(2022, 5, 27, 18));

    const ForecastPoint& first = forecast.points.front();
    EXPECT_DOUBLE_EQ(first.temperature, 12.5);
    EXPECT_DOUBLE_EQ(*first.windKph, 3.6);
    EXPECT_DOUBLE_EQ(*first.gustKph, 2.2 * 3.6);
    EXPECT_DOUBLE_EQ(*first.humidity, 0.863);
    EXPECT_DOUBLE_EQ(*first.pressureHpa, 1020.1);
    EXPECT_DOUBLE_EQ(*first.cloudPercent, 100);
    EXPECT_DOUBLE_EQ(*first.clearSkyUV, 0);
    EXPECT_NE(first.condition, "Unknown");
    // The tail of the answer has six-hour periods only: a symbol, but no hourly amounts; the last
    // entry has no period at all.
    const ForecastPoint& sixHourly = forecast.points[77];
    EXPECT_FALSE(sixHourly.rainMm);
    EXPECT_NE(sixHourly.condition, "Unknown");
    EXPECT_EQ(forecast.points.back().condition, "Unknown");
}

TEST(MetNorwayParser, InstantValuesAndTheirBounds)
{
    // Wind arrives in metres per second and is kept in km/h: 5 × 3.6 = 18 and 10 × 3.6 = 36.
    // Humidity arrives in percent and is kept as a fraction, 62.5 as 0.625.
    auto point = onlyPoint(entry({ { "air_temperature", 3 }, { "wind_speed", 5 }, { "wind_speed_of_gust", 10 },
        { "relative_humidity", 62.5 } }));
    EXPECT_DOUBLE_EQ(*point.windKph, 18);
    EXPECT_DOUBLE_EQ(*point.gustKph, 36);
    EXPECT_DOUBLE_EQ(*point.humidity, 0.625);

    // A bad optional value costs that field alone; the point survives. Gust 151, humidity 100.5,
    // pressure 799.9 and UV 40.1 are out of range, while dew point 70 and direction 360 are
    // accepted.
    point = onlyPoint(entry({ { "air_temperature", 3 }, { "wind_speed_of_gust", 151 }, { "relative_humidity", 100.5 },
        { "air_pressure_at_sea_level", 799.9 }, { "dew_point_temperature", 70 }, { "wind_from_direction", 360 },
        { "ultraviolet_index_clear_sky", 40.1 }, { "cloud_area_fraction", "50" } }));
    EXPECT_FALSE(point.gustKph);
    EXPECT_FALSE(point.humidity);
    EXPECT_FALSE(point.pressureHpa);
    EXPECT_EQ(point.dewPointC, 70);
    EXPECT_EQ(point.windDirection, 360);
    EXPECT_FALSE(point.clearSkyUV);
    EXPECT_FALSE(point.cloudPercent); // a string is never a number

    // Temperature is required, unlike the fields above: without it, or with a string in its place,
    // the whole entry is refused.
    EXPECT_FALSE(WeatherParser::metNorwayPoint(entry({ { "wind_speed", 3 } })));
    EXPECT_FALSE(WeatherParser::metNorwayPoint(entry({ { "air_temperature", "3" } })));
    auto untimed = entry({ { "air_temperature", 3 } });
    // The time is required too. A blank in place of the "T", with no seconds or zone, refuses the
    // entry; fractions of a second do not.
    untimed["time"] = "2025-03-04 12:00";
    EXPECT_FALSE(WeatherParser::metNorwayPoint(untimed));
    untimed["time"] = "2025-03-04T12:00:00.000Z";
    EXPECT_TRUE(WeatherParser::metNorwayPoint(untimed));
}

TEST(MetNorwayParser, PeriodChoice)
{
    const json temperature { { "air_temperature", 3 } };
    const json sixHours { { "next_6_hours",
        { { "summary", { { "symbol_code", "rain" } } }, { "details", { { "precipitation_amount", 3 } } } } } };

    // The symbol is used but the amount is not: 3 mm over six hours averages 0.5 mm an hour, so
    // taking it as the hourly amount would overstate the rain.
    auto point = onlyPoint(entry(temperature, sixHours));
    EXPECT_EQ(point.condition, "rain");
    EXPECT_FALSE(point.rainMm);
    EXPECT_FALSE(point.rainChance);

    EXPECT_EQ(onlyPoint(entry(temperature)).condition, "Unknown");

    // An hour period without a summary wins over the six-hour one.
    json both = sixHours;
    both["next_1_hours"] = { { "details", { { "probability_of_precipitation", 0 }, { "precipitation_amount", -1 } } } };
    point = onlyPoint(entry(temperature, both));
    // The choice is made for the period as a whole, not field by field, so "rain" is not borrowed
    // from the six-hour period.
    EXPECT_EQ(point.condition, "Unknown");
    // Zero is a real chance and must stay distinct from a missing one.
    EXPECT_EQ(point.rainChance, 0);
    EXPECT_EQ(point.rainMm, -1); // amounts are not range-checked

    // The chance is range-checked, unlike the amount, and is dropped above 100.
    both["next_1_hours"]["details"]["probability_of_precipitation"] = 100.5;
    EXPECT_FALSE(onlyPoint(entry(temperature, both)).rainChance);
}

TEST(MetNorwayParser, Errors)
{
    const json good = entry({ { "air_temperature", 3 } });
    // From wrong type to nothing usable: "[]" is valid JSON but not an object, "{}" lacks the
    // list, a bare 1 among the entries spoils the list, and the last has a proper entry without a
    // temperature.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "[]", invalid("weather JSON") },
        { "{}", invalid("MET timeseries") },
        { R"({"properties":{"timeseries":[{}, 1]}})", invalid("MET timeseries") },
        { body({ entry({ { "wind_speed", 3 } }) }), invalid("MET forecast empty") },
    };
    for (const auto& [text, sentence] : cases)
        expectSentence([&] { WeatherParser::metNorway(text, kFetched); }, sentence);
    // Text that is not JSON leaves the parser as the library's own exception, so callers meet two
    // kinds of error.
    EXPECT_THROW(WeatherParser::metNorway("", kFetched), json::parse_error);
    EXPECT_THROW(WeatherParser::metNorway("plain words", kFetched), json::parse_error);

    const auto forecast = WeatherParser::metNorway(body({ good }), kFetched);
    EXPECT_FALSE(forecast.issuedAt); // no "meta" is no failure
    EXPECT_EQ(forecast.points.size(), 1U);
}

TEST(MetNorwayParser, RequestAddress)
{
    // Coordinates have four decimals even when fewer are needed: 59.91 is sent as 59.9100.
    EXPECT_EQ(WeatherRequests::metNorwayURL(59.91, 10.75),
        "https://api.met.no/weatherapi/locationforecast/2.0/complete?lat=59.9100&lon=10.7500");
    EXPECT_EQ(WeatherRequests::metNorwayURL(-33.8688, 151.2093),
        "https://api.met.no/weatherapi/locationforecast/2.0/complete?lat=-33.8688&lon=151.2093");
}
