/*
 * Exercises the steps that tie a connector or service URL, the client's cached GET and the
 * matching parser together. The fixture's client has no cache file and talks to a `FakeTransport`,
 * which hands out the replies queued by a test and records the requests. Because the parser
 * doubles as the body check, a body it refuses is never stored and its error reaches the caller.
 * Time moves only through the fixture's clock, and both the cache and the WeatherMetro schedule
 * depend on it.
 */
#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/OpenMeteo.h"
#include "WeatherCore/WeatherClientSteps.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/FakeTransport.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;
using Format = AirQualityConnector::Format;

namespace {

const Place kParis { "Paris", 48.8566, 2.3522 };
const Place kSydney { "Sydney", -33.8688, 151.2093 };

class WeatherClientStepsTest : public ::testing::Test {
protected:
    ManualClock clock { utc(2026, 3, 1, 12, 30) };
    FakeTransport transport;
    // Must stay below `clock` and `transport`: members are initialised in order of declaration,
    // and the client is built from both.
    WeatherClient client { std::nullopt, clock, transport.transport() };

    // A body the WeatherMetro parser accepts for the given place. `requested` and `grid` repeat
    // its coordinates, and both times lie shortly before the fixture's 12:30.
    std::string metroBody(const Place& place) const
    {
        return json {
            { "source", "weathermetro" }, { "scale", "US-AQI-0-500" }, { "upstreamFetchedAt", "2026-03-01T12:20:00Z" },
            { "validAt", "2026-03-01T12:00:00Z" }, { "usAQI", 42 }, { "timezone", "Europe/Paris" },
            { "requested", { { "lat", place.latitude }, { "lon", place.longitude } } },
            { "grid", { { "lat", place.latitude }, { "lon", place.longitude } } }, { "pollutants", json::object() }
        }.dump();
    }
};

} // namespace

TEST(AirQualityConnector, EndpointsAndRequests)
{
    // Coordinates are rounded to two decimals, also below zero: 48.8566 becomes 48.86 and -33.8688
    // becomes -33.87. The port stays in the URL but is not part of `host`.
    const AirQualityConnector connector("https://aq.example.org:8443/v1/air", Format::current);
    EXPECT_EQ(connector.requestURL(kParis), "https://aq.example.org:8443/v1/air?lat=48.86&lon=2.35");
    EXPECT_EQ(connector.requestURL(kSydney), "https://aq.example.org:8443/v1/air?lat=-33.87&lon=151.21");
    EXPECT_EQ(connector.host(), "aq.example.org");
    // The Open-Meteo format brings its own query, built from the coordinates as given.
    EXPECT_EQ(AirQualityConnector("https://aq.example.org/om", Format::openMeteo).requestURL(kParis),
        "https://aq.example.org/om?" + OpenMeteo::airQualityQuery(kParis.latitude, kParis.longitude));
    EXPECT_EQ(AirQualityConnector("https://aq.example.org", Format::weatherMetro).scheduleKey(kParis),
        "https://aq.example.org?lat=48.86&lon=2.35");

    // The last address has a question mark with nothing after it; even an empty query is refused,
    // as the connector appends its own.
    for (const char* refused :
        { "https://aq.example.org/?q=1", "https://aq.example.org/#f", "https://u@aq.example.org/",
            "https://u:p@aq.example.org/", "http://aq.example.org/", "https://aq.example.org/?" })
        expectSentence([&] { AirQualityConnector(refused, Format::current); },
            "Response changed or could not be read (air-quality connector origin).");
}

TEST_F(WeatherClientStepsTest, AirQualityGoesThroughTheCachedGETWithItsParser)
{
    const AirQualityConnector connector("https://aq.example.org/v1", Format::weatherMetro);
    expectSentence(
        [&] {
            WeatherClientSteps::airQuality(client, connector, Place { "", 91, 0 }, clock.now());
        },
        "Response changed or could not be read (air-quality location).");
    // Latitude 91 is refused before anything is sent.
    EXPECT_TRUE(transport.requests.empty());

    transport.reply(200, metroBody(kParis));
    const auto reading = WeatherClientSteps::airQuality(client, connector, kParis, clock.now());
    EXPECT_EQ(reading.reportedUSAirQuality->value, 42);
    EXPECT_EQ(transport.requests.at(0).url, "https://aq.example.org/v1?lat=48.86&lon=2.35");

    // A body the format's parser refuses is not stored, and its error is the step's.
    const AirQualityConnector current("https://aq.example.org/ow", Format::current);
    transport.reply(200, R"({"data":{}})");
    expectSentence([&] { WeatherClientSteps::airQuality(client, current, kParis, clock.now()); },
        "Response changed or could not be read (OpenWeather air-quality data).");
    // Were the refused body stored, later calls could be served the same bad text until it went
    // stale.
    EXPECT_EQ(client.cache().count("https://aq.example.org/ow?lat=48.86&lon=2.35"), 0U);
}

TEST_F(WeatherClientStepsTest, WeatherMetroIsRationedBetweenFetches)
{
    const AirQualityConnector connector("https://aq.example.org/v1", Format::weatherMetro);
    // Reads the clock on each call, so advancing it between calls is enough.
    const auto step = [&] { return WeatherClientSteps::scheduledAirQuality(client, connector, kParis, clock.now()); };

    transport.reply(200, "{}"); // refused by the parser: the URL cools down for 300 s
    EXPECT_THROW(step(), MeterError);
    clock.advance(Seconds(120));
    EXPECT_FALSE(step()); // skipped: no request, no reading, no error
    EXPECT_EQ(transport.requests.size(), 1U);

    // 120 + 181 = 301 s, just past the cool-down; the time is now 12:35:01.
    clock.advance(Seconds(181)); // 301 s after the failure
    transport.reply(200, metroBody(kParis));
    EXPECT_TRUE(step());
    EXPECT_EQ(transport.requests.size(), 2U);

    // One second short of the hour that has to pass after a successful fetch, so the step is
    // skipped again.
    clock.advance(Seconds(3599));
    EXPECT_FALSE(step());
    EXPECT_EQ(transport.requests.size(), 2U);
    // The schedule holds the next permitted time, 13:35:01, and not the time of the last fetch.
    // The clock stands at 13:35:00.
    EXPECT_EQ(
        client.airQualitySchedule().at(connector.scheduleKey(kParis)), utc(2026, 3, 1, 12, 35, 1) + Seconds(3600));
    EXPECT_EQ(clock.now(), utc(2026, 3, 1, 13, 35));
}

TEST_F(WeatherClientStepsTest, OpenMeteoForecastUsesItsParserAsTheBodyCheck)
{
    // Ten minutes past a full hour, 23:00 UTC on 6 February 2026, chosen to suit the recorded
    // forecast.
    const Date now = dateFromUnixSeconds(1770418800 + 600);
    clock.set(now);
    transport.reply(200, testData("openmeteo_forecast_legacy_keys.json"));
    const auto forecast = WeatherClientSteps::openMeteoForecast(client, kParis, now);
    // 168 points are seven days of 24 hours.
    EXPECT_EQ(forecast.points.size(), 168U);
    EXPECT_EQ(forecast.fetchedAt, now);
    EXPECT_EQ(transport.requests.at(0).url, OpenMeteo::forecastURL(kParis.latitude, kParis.longitude));

    // Served from the cache while fresh, with its stored receive time.
    clock.advance(Seconds(60));
    // The fetch time stays that of the stored response, so a cached forecast does not look newer
    // than it is.
    EXPECT_EQ(WeatherClientSteps::openMeteoForecast(client, kParis, clock.now()).fetchedAt, now);
    EXPECT_EQ(transport.requests.size(), 1U);

    // Sydney has another URL, so the cache cannot answer and the empty hourly list reaches the
    // parser.
    transport.reply(200, R"({"hourly":{"time":[]}})");
    expectSentence([&] { WeatherClientSteps::openMeteoForecast(client, kSydney, clock.now()); },
        "Response changed or could not be read (Open-Meteo hourly).");
}

TEST_F(WeatherClientStepsTest, WeatherAPIThroughTheConnector)
{
    // Longitude 181 is out of range and refused by the step itself, with a sentence that names the
    // location.
    const WeatherAPIConnector connector("https://wx.example.org:8443/forecast");
    expectSentence(
        [&] {
            WeatherClientSteps::weatherAPIForecast(client, connector, Place { "", 0, 181 }, clock.now());
        },
        "Response changed or could not be read (WeatherAPI location).");

    const Date now = utc(2021, 8, 27, 23, 10);
    clock.set(now);
    transport.reply(200,
        json { { "upstreamFetchedAt", "2021-08-27T23:00:00Z" },
            { "data", json::parse(testData("weatherapi_1day_aqi.json")) } }
            .dump());
    const Place oslo { "Oslo", 59.91386, 10.75224 };
    const auto forecast = WeatherClientSteps::weatherAPIForecast(client, connector, oslo, now);
    // The envelope's time counts, not the moment of receipt: 23:00 although the reply came at
    // 23:10.
    EXPECT_EQ(forecast.fetchedAt, utc(2021, 8, 27, 23));
    EXPECT_EQ(transport.requests.at(0).url, "https://wx.example.org:8443/forecast?lat=59.91&lon=10.75");
}
