/*
 * Runs two weather fetches end to end against a loopback HTTPS server: an airport observation
 * through WeatherClient and one model hour through GlobalForecastClient. In both, the configured
 * host name goes to the server and to the client options, so the usual request addresses reach the
 * local handler. A ManualClock fixes the time, which makes the expected retry time exact. The
 * tests then check the parsed result and the requests the server logged.
 */
#include <gtest/gtest.h>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/GFSParser.h"
#include "WeatherCore/GlobalForecastClient.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/GribFixtures.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

using ObservationAndModelLoopback = TemporaryHome;

// The airport step over real libcurl and TLS to a loopback server posing as the METAR data API.
TEST_F(ObservationAndModelLoopback, AirportObservationThroughBoundedHTTP)
{
    const std::string host = WeatherServiceConfiguration {}.aviationWeatherHost;
    LoopbackHttpsServer server({ host });
    // The handler ignores the query and sends the whole file, so the choice of KJFK below is made
    // on the client side.
    server.get("/api/data/metar", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(testData("metar_KLAX_KJFK_KORD.json"), "application/json");
    });
    ManualClock clock(dateFromUnixSeconds(1'785'333'600));
    WeatherClient client(std::nullopt, clock,
        WeatherClient::boundedTransport(std::make_shared<BoundedHTTP>(server.clientOptions({ host }))));

    const auto observation = client.airportObservation(Place { "Queens", 40.70, -73.80 }, clock.now());
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->stationID, "KJFK");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    // The box reaches 0.47 degrees north and south of 40.70, and 0.62 degrees east and west of
    // -73.80. Meridians draw together away from the equator, and 0.47 / cos(40.70 degrees) is
    // 0.62.
    EXPECT_EQ(requests[0].target, "/api/data/metar?bbox=40.230,-74.420,41.170,-73.180&format=json&hours=2");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
}

// One GFS hour through the global client's default road: BoundedHTTP with the GFS server's byte limit.
TEST_F(ObservationAndModelLoopback, GlobalClientFetchesAndBoundsGFSSubsets)
{
    const std::string host = WeatherServiceConfiguration {}.gfsHost;
    const std::string subset = GribFixtures::subset("berlin");
    LoopbackHttpsServer server({ host });
    server.get("/cgi-bin/filter_gfs_0p25.pl", [&](const httplib::Request& request, httplib::Response& response) {
        // A body over the 1,000,000-byte limit for any request that is not the f003 subset.
        const bool known = request.get_param_value("file") == "gfs.t06z.pgrb2.0p25.f003";
        response.set_content(known ? subset : std::string(1'000'001, 'G'), "application/octet-stream");
    });
    ManualClock clock(utc(2024, 5, 1, 8, 30));
    const auto transport
        = WeatherClient::boundedTransport(std::make_shared<BoundedHTTP>(server.clientOptions({ host })));
    const Date run = utc(2024, 5, 1, 6);
    const Place berlin { "Berlin", 52.52, 13.40 };
    // The inner function copies hour because that parameter ends with the outer call. It drops the
    // decoded value, so a bad body shows itself by an exception alone.
    const auto validate
        = [&](Date hour) { return [=](std::string_view body) { GFSParser::decode(body, run, hour, berlin); }; };

    GlobalForecastClient client(std::nullopt, clock, transport);
    const Date hour = run + Seconds(3 * 3600);
    const auto answer
        = client.fetchData(GFSParser::requestURL(run, hour, berlin, host), run + Seconds(64'800), validate(hour));
    EXPECT_NEAR(GFSParser::decode(answer.body, run, hour, berlin).temperature, 15.0, 0.01);
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), WeatherServiceConfiguration {}.userAgent());

    // A separate client, so the retry time read below belongs to an object whose one request is
    // the oversized f006 answer.
    GlobalForecastClient other(std::nullopt, clock, transport);
    const Date later = run + Seconds(6 * 3600);
    expectSentence(
        [&] {
            other.fetchData(GFSParser::requestURL(run, later, berlin, host), run + Seconds(64'800), validate(later));
        },
        invalidSentence("response size"));
    // The clock stands still at 08:30, so the host is held back until exactly 09:00.
    EXPECT_EQ(other.cache().retryAfter.at(host), clock.now() + Seconds(1800));
}
