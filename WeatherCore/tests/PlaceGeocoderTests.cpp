// The place search and the reverse geocoder over real libcurl and TLS, against a loopback server
// posing as both hosts.
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "WeatherCore/GeocodingReplies.h"
#include "WeatherCore/PlaceGeocoder.h"
#include "WeatherCore/tests/TestData.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

// A loopback server for both hosts, answering every request with the status and body set last.
struct GeocodingServer {
    // Must stay declared before server, whose initializer reads both host names from it.
    WeatherServiceConfiguration services;
    LoopbackHttpsServer server { { services.placeSearchHost, services.reverseGeocodingHost } };
    int status = 200;
    std::string body;
    bool stall = false;

    // The handler holds a pointer to this object and reads its fields at each request, so a test
    // can change the next answer by assignment, but the object must not be moved.
    GeocodingServer()
    {
        // The pattern matches every path, so a wrong path still gets an answer; the tests catch it
        // by comparing the logged target.
        server.get(".*", [this](const httplib::Request&, httplib::Response& response) {
            if (stall) {
                server.stall(response, "");
                return;
            }
            response.status = status;
            response.set_content(body, "application/json");
        });
    }

    // Covers both hosts, because one PlaceGeocoder uses the same client for search and reverse.
    // The timeout is a parameter so that the silent-server test can end after 300 ms, not 25
    // seconds.
    std::shared_ptr<BoundedHTTP> http(std::chrono::milliseconds timeout = 25'000ms) const
    {
        auto options = server.clientOptions({ services.placeSearchHost, services.reverseGeocodingHost });
        options.requestTimeout = timeout;
        return std::make_shared<BoundedHTTP>(options);
    }
};

// Time for the reverse geocoder's gap, moved only by the waits it asks for.
struct GapClock {
    std::chrono::steady_clock::time_point now {};
    std::vector<std::chrono::steady_clock::duration> waits;
    bool stopDuringWait = false;

    // The returned functions point back to this object, so the clock must outlive the geocoder.
    // The tests declare it first for that reason.
    PlaceGeocoder::Options options()
    {
        PlaceGeocoder::Options options;
        options.now = [this] { return now; };
        options.wait = [this](std::chrono::steady_clock::duration duration, std::stop_token) {
            // Recorded before the stop is considered, so a wait that was cut short still counts in
            // waits.
            waits.push_back(duration);
            if (stopDuringWait)
                return false;
            // A finished wait moves the time by its full length without sleeping; a stopped one
            // returns false and leaves the time alone.
            now += duration;
            return true;
        };
        return options;
    }
};

// Turns the outcome of a call into one number for comparison: 0 for success, the status for an
// HTTP error, -1 for another MeterError. An exception of an unrelated type passes through and
// fails the test.
int httpCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MeterError& error) {
        return error.kind() == MeterError::Kind::http ? std::stoi(error.payload()) : -1;
    }
    return 0;
}

} // namespace

TEST(PlaceGeocoder, SearchSendsTheTextAndReadsEachResult)
{
    GeocodingServer fake;
    fake.body = testData("geocoding_search_lyon.json");
    PlaceGeocoder geocoder(fake.http(), {});

    const auto placemarks = geocoder.search("Saint-Étienne & Lyon", {});
    const auto request = fake.server.requests().at(0);
    // É is sent as its two UTF-8 bytes, C3 89. The ampersand must become %26, or the server would
    // take the rest of the name for another parameter.
    EXPECT_EQ(request.target, "/v1/search?name=Saint-%C3%89tienne%20%26%20Lyon&count=10&language=en&format=json");
    EXPECT_EQ(request.header("User-Agent"), fake.services.userAgent());

    ASSERT_EQ(placemarks.size(), 3U);
    EXPECT_EQ(placemarks[0],
        (Placemark { .name = "Lyon",
            .locality = "Lyon",
            .administrativeArea = "Auvergne-Rhône-Alpes",
            .country = "France",
            .location = Placemark::Location { 45.74846, 4.84671 } }));
    EXPECT_EQ(placemarks[1].administrativeArea, std::nullopt);
    EXPECT_EQ(placemarks[1].country, "United States");
    EXPECT_EQ(placemarks[2].location, std::nullopt) << "a latitude that is no number gives no location";

    // A search that finds nothing is a normal empty list, not an error.
    fake.body = testData("geocoding_search_none.json");
    EXPECT_TRUE(geocoder.search("Xqzzy", {}).empty());
}

TEST(PlaceGeocoder, ReverseSendsARoundedCoordinateAndNamesThePlace)
{
    GeocodingServer fake;
    fake.body = testData("geocoding_reverse_berlin.json");
    GapClock clock;
    PlaceGeocoder geocoder(fake.http(), clock.options());

    const auto placemarks = geocoder.reverse(52.516847, 13.404954, {});
    const auto request = fake.server.requests().at(0);
    // Both coordinates are cut to two decimals before they leave: 52.516847 becomes 52.52. The
    // location checked below differs from that pair because it is taken from the reply.
    EXPECT_EQ(request.target, "/reverse?format=jsonv2&lat=52.52&lon=13.40&zoom=10");
    EXPECT_EQ(request.header("User-Agent"), fake.services.userAgent());
    ASSERT_EQ(placemarks.size(), 1U);
    EXPECT_EQ(placemarks[0],
        (Placemark { .name = "Berlin",
            .locality = "Berlin",
            .administrativeArea = "Berlin",
            .country = "Deutschland",
            .location = Placemark::Location { 52.5173885, 13.3951309 } }));

    fake.body = testData("geocoding_reverse_none.json");
    // The clock has not moved since the first call, so the gap falls due here and is served by
    // GapClock at once.
    EXPECT_TRUE(geocoder.reverse(0.5, -30.25, {}).empty());
    EXPECT_EQ(fake.server.requests().at(1).target, "/reverse?format=jsonv2&lat=0.50&lon=-30.25&zoom=10");
}

TEST(PlaceGeocoder, StatusesAndUnreadableAnswersFail)
{
    GeocodingServer fake;
    GapClock clock;
    PlaceGeocoder geocoder(fake.http(), clock.options());
    struct Case {
        int status;
        std::string body;
        int expected; // the MeterError's status; -1 another MeterError
    };
    // A failed status is reported whatever the body holds, even the valid JSON sent with 429. The
    // 301 is not followed but returned as a failure. With status 200 the body decides: HTML is no
    // JSON, and 5 is no list of results.
    for (const auto& c : std::vector<Case> { { 429, "{}", 429 }, { 503, "", 503 }, { 301, "", 301 },
             { 200, "<html>busy</html>", -1 }, { 200, R"({"results": 5})", -1 } }) {
        fake.status = c.status;
        fake.body = c.body;
        EXPECT_EQ(httpCode([&] { geocoder.search("Lyon", {}); }), c.expected) << c.status << " " << c.body;
        if (c.status != 200) {
            EXPECT_EQ(httpCode([&] { geocoder.reverse(1, 2, {}); }), c.expected) << c.status;
        }
    }
}

TEST(PlaceGeocoder, ASilentServerTimesOut)
{
    GeocodingServer fake;
    fake.stall = true;
    GapClock clock;
    PlaceGeocoder geocoder(fake.http(300ms), clock.options());
    for (const auto& call : std::vector<std::function<void()>> {
             [&] { geocoder.search("Lyon", {}); }, [&] { geocoder.reverse(1, 2, {}); } }) {
        try {
            call();
            // Reached if the call returns normally. The failure does not end the test, so the
            // reverse call is still tried after the search.
            ADD_FAILURE() << "no time-out";
        } catch (const TransportError& error) {
            EXPECT_EQ(error.kind(), TransportError::Kind::timedOut);
        }
    }
}

// The reverse geocoder's usage policy: at most one request a second, the wait cut short by a stop.
TEST(PlaceGeocoder, ReverseRequestsKeepASecondApart)
{
    GeocodingServer fake;
    fake.body = testData("geocoding_reverse_none.json");
    GapClock clock;
    PlaceGeocoder geocoder(fake.http(), clock.options());

    geocoder.reverse(1, 2, {});
    // The first call needs no wait. With 300 ms gone, the second waits the remaining 700 ms, which
    // brings the clock to one second.
    clock.now += 300ms;
    geocoder.reverse(1, 2, {});
    ASSERT_EQ(clock.waits.size(), 1U);
    EXPECT_EQ(clock.waits[0], 700ms);
    clock.now += 5s;
    geocoder.reverse(1, 2, {});
    EXPECT_EQ(clock.waits.size(), 1U) << "no wait once a second has passed";

    clock.stopDuringWait = true;
    // No time has passed since the third call, so a wait is asked for and then stopped. The call
    // ends before anything is sent: four calls, three requests, two waits.
    EXPECT_THROW(geocoder.reverse(1, 2, {}), Cancelled);
    EXPECT_EQ(fake.server.requests().size(), 3U);
    EXPECT_EQ(clock.waits.size(), 2U);
}
