/*
 * Checks how a Bright Sky answer is turned into hourly forecast points and how its URL is built.
 * The helpers station(), record() and body() assemble small answers, in which a station and its
 * records are tied together by the source id. The parser first picks the nearest usable forecast
 * station, then keeps that station's records and fills rain and gust of each hour from the record
 * after it. Failures are told apart by their sentences.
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

const Date kFetched = utc(2025, 9, 18, 6);
constexpr const char* kNoStation = "No DWD forecast station within 50 km. Using the other sources.";

// The name and the WMO number are derived from the id, so stations in one answer differ in them as
// long as their ids do.
json station(int id, double distance, const char* type = "forecast")
{
    return { { "id", id }, { "observation_type", type }, { "distance", distance },
        { "station_name", "S" + std::to_string(id) }, { "wmo_station_id", std::to_string(10'000 + id) } };
}

// A record of the station stamped 2025-03-04 at the given hour (UTC).
json record(int sourceID, int hour, json values = json::object())
{
    // The hour is padded to two digits, as the timestamp format needs: 3 gives "T03:00:00". Valid
    // for hours 0 to 23.
    const std::string stamp
        = std::string("2025-03-04T") + (hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00+00:00";
    // The default temperature follows the hour, so 13:00 has 23 degrees. The given values are
    // merged afterwards and can replace it or any other field.
    json r { { "source_id", sourceID }, { "timestamp", stamp }, { "temperature", 10 + hour } };
    r.update(values);
    return r;
}

std::string body(std::vector<json> sources, std::vector<json> weather)
{
    return json { { "sources", std::move(sources) }, { "weather", std::move(weather) } }.dump();
}

} // namespace

TEST(BrightSkyParser, RealAnswerUsesTheForecastStationOnly)
{
    const auto forecast = WeatherParser::brightSky(testData("brightsky_berlin_multiday.json"), kFetched);
    EXPECT_EQ(forecast.source, WeatherSource::brightSky);
    EXPECT_EQ(forecast.station, "BERLIN-ALEX.");
    EXPECT_EQ(forecast.stationDistanceMetres, 1019);
    EXPECT_EQ(forecast.probabilityStationID, "10389");
    EXPECT_FALSE(forecast.issuedAt);
    // 168 records are seven days of 24 hours.
    ASSERT_EQ(forecast.points.size(), 168U); // the forecast station's records, not the current ones
    EXPECT_TRUE(std::is_sorted(forecast.points.begin(), forecast.points.end(),
        [](const ForecastPoint& a, const ForecastPoint& b) { return a.time < b.time; }));
    // The last hour has no record after it, and gust and rain are taken from there, so both stay
    // empty.
    EXPECT_FALSE(forecast.points.back().gustKph);
    EXPECT_FALSE(forecast.points.back().rainMm);
}

TEST(BrightSkyParser, NearestForecastStationWithinFiftyKilometres)
{
    struct Case {
        std::vector<json> sources;
        int expected; // 0: no station
    };
    // In the first case station 3 is the nearest but is of type "current", so station 2 at 8,000 m
    // is taken. At equal distance the station listed first wins. 50,000 m is still accepted and
    // 50,001 m is not.
    const std::vector<Case> cases {
        { { station(1, 12'000), station(2, 8'000), station(3, 2'000, "current") }, 2 },
        { { station(1, 8'000), station(2, 8'000) }, 1 }, { { station(1, 50'000) }, 1 }, { { station(1, 50'001) }, 0 },
        { { json { { "id", 1 }, { "observation_type", "forecast" } } }, 0 }, // no distance
        { { json { { "id", 1.5 }, { "observation_type", "forecast" }, { "distance", 10 } } }, 0 }, // id no integer
    };
    for (const auto& c : cases) {
        // All three ids get a record whose temperature is the id, so the temperature of the single
        // point shows which station was chosen. It also means that a case expecting no station
        // cannot fail merely for lack of records.
        std::vector<json> weather;
        for (int id = 1; id <= 3; ++id)
            weather.push_back(record(id, 12, { { "temperature", id } }));
        const std::string text = body(c.sources, weather);
        if (c.expected == 0) {
            expectSentence([&] { WeatherParser::brightSky(text, kFetched); }, kNoStation);
            continue;
        }
        const auto forecast = WeatherParser::brightSky(text, kFetched);
        ASSERT_EQ(forecast.points.size(), 1U);
        EXPECT_EQ(forecast.points[0].temperature, c.expected);
    }
}

TEST(BrightSkyParser, RainAndGustComeFromTheNextHoursRecord)
{
    const std::string text = body({ station(7, 100) },
        {
            record(7, 13, { { "icon", "rain" }, { "condition", "dry" }, { "relative_humidity", 80 } }),
            record(7, 14,
                { { "precipitation_probability", 40 }, { "precipitation", 1.2 }, { "wind_gust_speed", 540 },
                    { "icon", nullptr }, { "condition", "rain" } }),
            record(8, 15, { { "precipitation_probability", 90 } }), // another station: ignored
            record(7, 15, { { "wind_gust_speed", 600 } }),
            record(7, 16),
        });
    const auto points = WeatherParser::brightSky(text, kFetched).points;
    ASSERT_EQ(points.size(), 4U);
    EXPECT_EQ(points[0].time, utc(2025, 3, 4, 13));
    // The 14:00 record holds the values for the hour that ends then, so its 40 %, 1.2 mm and 540
    // belong to the point that starts at 13:00.
    EXPECT_EQ(points[0].rainChance, 40);
    EXPECT_EQ(points[0].rainMm, 1.2);
    EXPECT_EQ(points[0].gustKph, 540);
    // "icon" goes before "condition", which says "dry" in this record.
    EXPECT_EQ(points[0].condition, "rain");
    // Humidity is given in percent and kept as a fraction.
    EXPECT_EQ(points[0].humidity, 0.8);
    EXPECT_EQ(points[1].condition, "rain"); // "icon" null, "condition" taken
    EXPECT_FALSE(points[1].rainChance); // the other station's record is not the next one
    EXPECT_FALSE(points[2].gustKph); // 600 is beyond 540
    // The 16:00 record has neither "icon" nor "condition", which gives this fixed text instead of
    // an empty one.
    EXPECT_EQ(points[3].condition, "Unknown");
    EXPECT_FALSE(points[3].rainChance);
}

TEST(BrightSkyParser, Errors)
{
    // The three errors follow the depth reached: JSON that is not an object, an object without
    // "weather", and a chosen station for which the answer holds no record.
    expectSentence(
        [] { WeatherParser::brightSky("[]", kFetched); }, "Response changed or could not be read (weather JSON).");
    expectSentence([] { WeatherParser::brightSky(R"({"sources":[]})", kFetched); },
        "Response changed or could not be read (Bright Sky forecast).");
    expectSentence([] { WeatherParser::brightSky(body({ station(1, 5) }, { record(2, 3) }), kFetched); },
        "DWD has no hourly forecast for this place yet.");
}

TEST(BrightSkyParser, RequestAskesForTenUTCDays)
{
    // The time of day is dropped: 17:30 on 4 March asks from midnight of that day to midnight of
    // 14 March. Coordinates are written with four decimals.
    EXPECT_EQ(WeatherRequests::brightSkyURL(52.52, 13.405, utc(2025, 3, 4, 17, 30)),
        "https://api.brightsky.dev/weather?lat=52.5200&lon=13.4050&date=2025-03-04T00:00:00Z"
        "&last_date=2025-03-14T00:00:00Z");
}
