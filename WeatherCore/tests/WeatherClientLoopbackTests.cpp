/*
 * Runs the weather client against a local HTTPS server, so that caching, validators and cool-downs
 * are tested through the real transport and the cache file. Each test routes the host names of the
 * real services to a `LoopbackHttpsServer`, moves a `ManualClock` by hand and counts the requests
 * that arrive. A second client opened on the same cache file plays the restarted app; what it
 * still knows must have come from disk. The last test needs no server and covers only the JSON
 * form of the retry state.
 */
#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/WeatherClient.h"
#include "WeatherCore/WeatherParserReading.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

using WeatherClientLoopback = TemporaryHome;

// The whole path a user meets: the cached GET over real libcurl and TLS to a loopback server that
// poses as the forecast host, then a revalidation answered with 304, then a restart from disk.
TEST_F(WeatherClientLoopback, FetchesRevalidatesAndRestartsThroughBoundedHTTP)
{
    const std::string host = WeatherServiceConfiguration {}.metNorwayHost;
    // Declared before the server because the handler captures it by reference, so it must outlive
    // the server.
    const std::string body = testData("metno_complete_2entries.json");
    ASSERT_FALSE(body.empty());
    LoopbackHttpsServer server({ host });
    server.get(
        "/weatherapi/locationforecast/2.0/complete", [&](const httplib::Request& request, httplib::Response& response) {
            // A matching validator gets a 304 without a body, so the text the second `get` returns
            // can only come from the cache.
            if (request.get_header_value("If-None-Match") == "\"r1\"") {
                response.status = 304;
                response.set_header("ETag", "\"r1\"");
                return;
            }
            response.set_header("ETag", "\"r1\"");
            response.set_header("Cache-Control", "max-age=60");
            response.set_content(body, "application/json");
        });

    ManualClock clock(utc(2024, 3, 8, 12));
    const auto cacheFile = AppFiles::folder("cache") / "http-weather.json";
    // The server is listed as the endpoint for this host in the client options, so the URL below
    // keeps the real host name.
    const auto transport
        = WeatherClient::boundedTransport(std::make_shared<BoundedHTTP>(server.clientOptions({ host })));
    const std::string url = "https://" + host + "/weatherapi/locationforecast/2.0/complete?lat=59.9100&lon=10.7500";
    // The check accepts a body by returning and refuses it by throwing; here it only asks for a
    // JSON object at the top level.
    const WeatherClient::BodyCheck check = [](std::string_view text, Date) { WeatherParser::topLevelObject(text); };

    WeatherClient client(cacheFile, clock, transport);
    const auto first = client.get(url, { host }, false, check, 1800);
    EXPECT_EQ(first.body, body);
    EXPECT_EQ(first.receivedAt, clock.now());

    // The response allowed 60 s, and after 61 s the entry is stale although the call passes 1800:
    // the server's shorter lifetime applies.
    clock.advance(Seconds(61));
    const auto second = client.get(url, { host }, false, check, 1800);
    EXPECT_EQ(second.body, body);
    // The 304 renews the receive time even though the body is the old one. Without that the entry
    // would stay stale and each later call would go back to the server.
    EXPECT_EQ(second.receivedAt, clock.now());

    // Requests are recorded on the server's side, so the test waits for both before it reads the
    // list.
    ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].header("User-Agent"), client.configuration().userAgent());
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].target, "/weatherapi/locationforecast/2.0/complete?lat=59.9100&lon=10.7500");
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"r1\"");

    WeatherClient restarted(cacheFile, clock, transport);
    EXPECT_EQ(restarted.get(url, { host }, false, check, 1800).body, body); // fresh from disk
    // Still two: the restarted client answered from the file without asking the server.
    EXPECT_EQ(server.requests().size(), 2U);
}

// Validators as a real server may send them: only visible ASCII of at most 1,024 bytes is kept
// and sent back. A control character would make the next request unsendable, a byte above 0x7E
// the cache file unwritable.
TEST_F(WeatherClientLoopback, OnlyPlainValidatorsAreKeptAndSentBack)
{
    const std::string host = WeatherServiceConfiguration {}.metNorwayHost;
    // The two long tags sit on either side of the limit, 1,025 bytes refused and 1,024 kept. The
    // weak tag shows that the `W/` prefix is sent back unchanged.
    const struct {
        const char* name;
        std::string etag;
        bool kept;
    } cases[] = {
        { "tab", "\"a\tb\"", false },
        { "not UTF-8", "\"\xFF\xFE\"", false },
        { "too long", std::string(1'025, 'e'), false },
        { "longest", std::string(1'024, 'e'), true },
        { "weak", "W/\"r1\"", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpsServer server({ host });
        server.get(
            "/weatherapi/locationforecast/2.0/complete", [&](const httplib::Request&, httplib::Response& response) {
                response.set_header("ETag", c.etag);
                response.set_content("{}", "application/json");
            });
        ManualClock clock(utc(2024, 3, 8, 12));
        // One file for each case: the URL is the same throughout, so a shared file would hand one
        // case the entry of the case before it.
        const auto cacheFile = AppFiles::folder("cache") / (std::string("validators-") + c.name + ".json");
        const auto transport
            = WeatherClient::boundedTransport(std::make_shared<BoundedHTTP>(server.clientOptions({ host })));
        const std::string url = "https://" + host + "/weatherapi/locationforecast/2.0/complete?lat=1.0000&lon=2.0000";
        // Accepts any body, so only the validator can make a difference between the cases.
        const WeatherClient::BodyCheck accept = [](std::string_view, Date) {};

        {
            WeatherClient client(cacheFile, clock, transport);
            client.get(url, { host }, false, accept, 60);
            EXPECT_EQ(client.cache().at(url)->etag.has_value(), c.kept);
        }
        // The file was written, and the stale entry is asked for again with the validator kept.
        WeatherClient restarted(cacheFile, clock, transport);
        ASSERT_EQ(restarted.cache().count(url), 1U);
        // This server sends no `Cache-Control`, so the 60 s passed to `get` apply and 61 s make
        // the entry stale.
        clock.advance(Seconds(61));
        EXPECT_EQ(restarted.get(url, { host }, false, accept, 60).body, "{}");
        ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
        const auto requests = server.requests();
        // A dropped validator means a plain request without `If-None-Match`, not an empty header.
        EXPECT_EQ(requests[1].header("If-None-Match"), c.kept ? std::optional(c.etag) : std::nullopt);
        // An unusable validator is no failure of the host, so it must not start a cool-down.
        EXPECT_TRUE(restarted.retries().hosts.empty());
    }
}

// Offline, then restarted within the cool-down: a Refresh in the new run asks the host that could
// not be reached again, while a host that answered "busy" keeps the cool-down it asked for.
TEST_F(WeatherClientLoopback, ARefreshAfterARestartAsksTheHostsThatCouldNotBeReached)
{
    const std::string host = WeatherServiceConfiguration {}.metNorwayHost;
    const std::string busyHost = "api.brightsky.dev";
    const std::string url = "https://" + host + "/weatherapi/locationforecast/2.0/complete?lat=59.9100&lon=10.7500";
    const std::string busyURL = "https://" + busyHost + "/weather?lat=59.91";
    LoopbackHttpsServer server({ host, busyHost });
    server.get("/weatherapi/locationforecast/2.0/complete",
        [](const httplib::Request&, httplib::Response& response) { response.set_content("{}", "application/json"); });
    server.get("/weather", [](const httplib::Request&, httplib::Response& response) { response.status = 503; });
    const auto reached
        = WeatherClient::boundedTransport(std::make_shared<BoundedHTTP>(server.clientOptions({ host, busyHost })));
    // A port nobody listens on any more: the connection is refused.
    const auto offline = [&] {
        const LoopbackHttpsServer gone({ host });
        return WeatherClient::boundedTransport(std::make_shared<BoundedHTTP>(gone.clientOptions({ host })));
    }();
    // Sends the forecast URL to the closed port and everything else to the live server, so that
    // one client meets both kinds of failure in the same run.
    const WeatherClient::Transport firstRun = [&](const HttpRequest& request, const std::set<std::string>& hosts,
                                                  std::int64_t limit, std::stop_token stop) {
        return (request.url.starts_with(url) ? offline : reached)(request, hosts, limit, stop);
    };
    const WeatherClient::BodyCheck check = [](std::string_view text, Date) { WeatherParser::topLevelObject(text); };
    ManualClock clock(utc(2024, 3, 8, 12));
    const auto cacheFile = AppFiles::folder("cache") / "http-weather.json";
    {
        WeatherClient client(cacheFile, clock, firstRun);
        // The two failures differ in kind: no connection at all here, an HTTP answer of 503 on the
        // next line.
        EXPECT_THROW(client.get(url, { host }, false, check, 1800), TransportError);
        EXPECT_THROW(client.get(busyURL, { busyHost }, false, check, 1800), MeterError);
    }
    // Only the busy host's request can arrive, since the other never reached this server.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));

    clock.advance(Seconds(60));
    // This run uses the working transport for both hosts, so whatever is still refused is refused
    // by the remembered cool-down.
    WeatherClient restarted(cacheFile, clock, reached);
    // Has to come before the `get` calls: it lifts the cool-down of the unreached host alone.
    restarted.forgetUnreachedHosts();
    EXPECT_NO_THROW(restarted.get(url, { host }, false, check, 1800)) << "the unreached host was not asked again";
    // Throws without sending anything, as the count of two requests below confirms.
    EXPECT_THROW(restarted.get(busyURL, { busyHost }, false, check, 1800), MeterError);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U) << "the busy host once before the restart, the unreached one once after";
    EXPECT_EQ(requests[0].target, "/weather?lat=59.91");
    EXPECT_EQ(requests[1].target, "/weatherapi/locationforecast/2.0/complete?lat=59.9100&lon=10.7500");
}

// Files written before unreached hosts were kept still load, with every cool-down in force.
TEST(WeatherRetryStateJson, AFileWithoutUnreachedHostsLoadsWithItsCoolDowns)
{
    // The host stands in both fields: `hosts` holds the end of its cool-down, `unreached` marks
    // why it has one.
    const WeatherRetryState state { .hosts = { { "api.met.no", utc(2024, 3, 8, 12, 5) } },
        .unreached = { "api.met.no" } };
    nlohmann::json older = state;
    // Removing the key gives the older layout; loading must treat it as an empty set and not as an
    // error.
    older.erase("unreached");
    const auto loaded = older.get<WeatherRetryState>();
    EXPECT_EQ(loaded.hosts, state.hosts);
    EXPECT_TRUE(loaded.unreached.empty());
    EXPECT_EQ(nlohmann::json(state).get<WeatherRetryState>(), state);
}
