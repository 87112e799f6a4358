/*
 * These tests drive a WeatherClient through a scripted transport and a clock that moves by hand,
 * so caching, revalidation, cool-downs and saved state are checked without a network or real
 * waiting. A typical test sets the next reply, calls get, then looks at the answer, at the
 * requests the transport recorded and at the client's cache() and retries(). A reply has to be set
 * before the call that uses it. Clients made within one test share the clock and the transport, so
 * request indexes run on from one client to the next. A second client on the same cache file plays
 * the part of a restart.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/FakeTransport.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

namespace {

// Both URLs are on one host, so a test can tell a cool-down of the host from a cool-down of one
// URL. The query is already open, which lets tests append "&n=1" and the like to get separate
// cache entries.
const std::string kURL = "https://api.met.no/weatherapi/locationforecast/2.0/complete?lat=52.5200&lon=13.4050";
const std::string kOtherURL = "https://api.met.no/weatherapi/locationforecast/2.0/complete?lat=1.0000&lon=2.0000";
const std::set<std::string> kHosts { "api.met.no" };
const WeatherClient::BodyCheck kAcceptAll = [](std::string_view, Date) {};
// A body check refuses by throwing and accepts by returning. The text given here comes back in the
// brackets of the sentence that the caller sees.
const WeatherClient::BodyCheck kRejectAll = [](std::string_view, Date) { throw MeterError::invalid("MET timeseries"); };

class WeatherClientTest : public TemporaryHome {
protected:
    // The cool-downs are kept beside this file, under the same path with ".retry" added.
    std::filesystem::path cacheFile() const { return AppFiles::folder("cache") / "http-weather.json"; }

    // Without a file the state ends with the client, so a loop that makes a client per case starts
    // each one empty. With a file, a later client reads what an earlier one saved.
    WeatherClient makeClient(bool withFile = false)
    {
        return WeatherClient(withFile ? std::optional(cacheFile()) : std::nullopt, clock, transport.transport());
    }

    // The ttl is the lifetime in seconds for an answer whose headers state no usable one.
    WeatherClient::Answer get(WeatherClient& client, const std::string& url = kURL, double ttl = 1800,
        bool accepts204 = false, const WeatherClient::BodyCheck& check = kAcceptAll)
    {
        return client.get(url, kHosts, accepts204, check, ttl);
    }

    // Noon UTC on 1 May 2026. The dates in the tests' headers are written against this moment, so
    // moving it changes the expected seconds.
    ManualClock clock { utc(2026, 5, 1, 12) };
    FakeTransport transport;
};

constexpr const char* kCoolingDown
    = "Weather service is cooling down. It will retry automatically; saved forecasts retain their original age.";

} // namespace

TEST_F(WeatherClientTest, StoresAnAnswerAndServesItWhileFreshEvenDuringACoolDown)
{
    auto client = makeClient();
    transport.reply(200, "{\"a\":1}");
    const Date first = clock.now();
    const auto answer = get(client);
    EXPECT_EQ(answer.body, "{\"a\":1}");
    EXPECT_EQ(answer.receivedAt, first);
    // The reply had no caching headers, so the ttl of 1800 s decides the expiry.
    EXPECT_EQ(client.cache().at(kURL)->expires, first + Seconds(1800));
    EXPECT_EQ(transport.header(0, "User-Agent"), client.configuration().userAgent());
    EXPECT_TRUE(transport.header(0, "User-Agent")->starts_with("Skyloam/0.1 https://"));
    EXPECT_EQ(transport.header(0, "Accept"), "application/json");
    EXPECT_FALSE(transport.header(0, "If-None-Match"));
    // The size limit handed to the transport is 8 × 1,024 × 1,024 bytes, somewhat above the
    // 8,000,000 bytes the cache may hold.
    EXPECT_EQ(transport.limits[0], 8'388'608);

    transport.reply(500);
    clock.advance(Seconds(60));
    EXPECT_THROW(get(client, kOtherURL), MeterError); // cools the host down
    clock.advance(Seconds(60));
    // The entry is 120 s old out of 1800 s, so it is served although its host is cooling down. The
    // count below stays at two because this call sends nothing.
    const auto cached = get(client);
    EXPECT_EQ(cached.receivedAt, first);
    EXPECT_EQ(transport.requests.size(), 2U);
}

TEST_F(WeatherClientTest, StaleEntriesAreRevalidatedWithOneValidator)
{
    auto client = makeClient();
    transport.reply(200, "{}", { { "ETag", "\"v1\"" }, { "Last-Modified", "Fri, 01 May 2026 11:00:00 GMT" } });
    get(client);
    // Exactly the lifetime: an entry whose expiry has been reached already counts as stale.
    clock.advance(Seconds(1800));
    transport.reply(304);
    const auto revalidated = get(client);
    EXPECT_EQ(transport.header(1, "If-None-Match"), "\"v1\"");
    // Both validators were saved, but the ETag takes precedence and the date is not sent with it.
    EXPECT_FALSE(transport.header(1, "If-Modified-Since"));
    // A 304 without validators keeps the saved ones, a new receive time and its own expiry.
    EXPECT_EQ(revalidated.receivedAt, clock.now());
    EXPECT_EQ(revalidated.body, "{}");
    const auto entry = *client.cache().at(kURL);
    EXPECT_EQ(entry.etag, "\"v1\"");
    EXPECT_EQ(entry.lastModified, "Fri, 01 May 2026 11:00:00 GMT");
    EXPECT_EQ(entry.receivedAt, clock.now());
    EXPECT_EQ(entry.expires, clock.now() + Seconds(1800));

    // A new 200 replaces the validators as a whole. This one has no ETag, so "v1" must be
    // forgotten, and the fourth request (index 3) falls back to the date.
    transport.reply(200, "{}", { { "Last-Modified", "Fri, 01 May 2026 12:00:00 GMT" } });
    clock.advance(Seconds(1800));
    get(client);
    clock.advance(Seconds(1800));
    transport.reply(200);
    get(client);
    EXPECT_FALSE(transport.header(3, "If-None-Match"));
    EXPECT_EQ(transport.header(3, "If-Modified-Since"), "Fri, 01 May 2026 12:00:00 GMT");
}

TEST_F(WeatherClientTest, NotModifiedWithoutASavedBodyFailsWithoutCoolDown)
{
    auto client = makeClient();
    transport.reply(304);
    expectSentence([&] { get(client); }, "Response changed or could not be read (304 without a saved forecast).");
    // A 304 with nothing saved is an error for this call alone: the next call may ask again at
    // once.
    EXPECT_TRUE(client.retries().hosts.empty());
    EXPECT_TRUE(client.cache().empty());
}

TEST_F(WeatherClientTest, ExpiryFollowsTheCachingHeaders)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        // Counted from the moment of the answer. A negative value is an expiry that had already
        // passed on arrival.
        double expectedSeconds;
    };
    // An Age is taken off max-age, 600 - 100 = 500, but never below zero, and a negative Age is
    // ignored. An unreadable max-age gives way to Expires, where 12:20 against noon is 1200 s, and
    // then to the ttl of 1800 s. A past Expires is kept as it is, while one that is no date falls
    // back to the ttl.
    const std::vector<Case> cases {
        { { { "Cache-Control", "public, max-age=600" }, { "Age", "100" } }, 500 },
        { { { "cache-control", "MAX-AGE=\"600\"" } }, 600 },
        { { { "Cache-Control", "max-age=abc" }, { "Expires", "Fri, 01 May 2026 12:20:00 GMT" } }, 1200 },
        { { { "Cache-Control", "max-age=abc" } }, 1800 },
        { { { "Cache-Control", "max-age=0" } }, 0 },
        { { { "Cache-Control", "max-age=60" }, { "Age", "100" } }, 0 },
        { { { "Cache-Control", "max-age=60" }, { "Age", "-100" } }, 60 },
        { { { "Cache-Control", "no-cache, max-age=600" } }, 0 },
        { { { "Expires", "Fri, 01 May 2026 11:00:00 GMT" } }, -3600 },
        { { { "Expires", "0" } }, 1800 },
        // A lifetime the server states is capped at a day: the file outlives the process.
        { { { "Cache-Control", "max-age=31536000" } }, 86'400 },
        { { { "Cache-Control", "max-age=inf" } }, 86'400 },
        { { { "Cache-Control", "max-age=nan" } }, 0 },
        { { { "Expires", "Fri, 01 May 2099 12:00:00 GMT" } }, 86'400 },
    };
    for (const auto& c : cases) {
        // A new client per case, as an entry left by the case before could be served for the same
        // URL or add a validator to the request.
        auto client = makeClient();
        transport.reply(200, "{}", c.headers);
        get(client);
        EXPECT_EQ((client.cache().at(kURL)->expires - clock.now()).count(), c.expectedSeconds) << c.headers[0].second;
    }
}

TEST_F(WeatherClientTest, NoStoreRemovesTheSavedEntryButReturnsTheBody)
{
    auto client = makeClient();
    // A lifetime of zero makes the entry stale at once, so the second call goes out without moving
    // the clock.
    transport.reply(200, "{\"old\":1}", { { "Cache-Control", "max-age=0" } });
    get(client);
    transport.reply(200, "{\"new\":1}", { { "Cache-Control", "no-store" } });
    EXPECT_EQ(get(client).body, "{\"new\":1}");
    EXPECT_TRUE(client.cache().empty());
}

TEST_F(WeatherClientTest, RefusedStatusesCoolDownTheHostOrTheURL)
{
    struct Case {
        long status;
        std::vector<std::pair<std::string, std::string>> headers;
        // Picks the map that must hold the cool-down. The other one has to stay empty.
        bool urlOnly;
        double seconds;
    };
    // For 429 and 503 a Retry-After can lengthen the 1800 s but not shorten it: 120 becomes 1800,
    // 7200 stays, and 1e300 is cut to a day. A date works too, 15:00 against noon being 10,800 s.
    // For 502 the header has no effect. A 204 counts as a refusal here because the call does not
    // accept it.
    const std::vector<Case> cases {
        { 503, { { "Retry-After", "120" } }, false, 1800 },
        { 503, { { "Retry-After", "7200" } }, false, 7200 },
        { 429, { { "Retry-After", "soon" } }, false, 1800 },
        { 429, { { "Retry-After", "1e300" } }, false, 86'400 },
        { 429, { { "Retry-After", "Fri, 01 May 2026 15:00:00 GMT" } }, false, 10'800 },
        { 404, {}, true, 21'600 },
        { 500, {}, false, 900 },
        { 502, { { "Retry-After", "7200" } }, false, 900 },
        { 403, {}, false, 1800 },
        { 204, {}, false, 1800 },
        { 301, {}, false, 1800 },
    };
    for (const auto& c : cases) {
        auto client = makeClient();
        transport.reply(c.status, "", c.headers);
        expectSentence([&] { get(client); }, "Service returned HTTP " + std::to_string(c.status) + ".");
        // Kept in a local variable because the reference below points into it.
        const auto retries = client.retries();
        const auto& map = c.urlOnly ? retries.urls : retries.hosts;
        ASSERT_EQ(map.size(), 1U) << c.status;
        EXPECT_EQ((map.begin()->second - clock.now()).count(), c.seconds) << c.status;
        EXPECT_EQ(retries.urls.size() + retries.hosts.size(), 1U);
        // The second call must fail on the cool-down alone, without reaching the transport.
        const auto before = transport.requests.size();
        expectSentence([&] { get(client); }, kCoolingDown);
        EXPECT_EQ(transport.requests.size(), before);
        // After a 404 the rest of the host stays open, so another URL on it still gets its answer.
        if (c.urlOnly) {
            transport.reply(200);
            EXPECT_NO_THROW(get(client, kOtherURL));
        }
    }
}

TEST_F(WeatherClientTest, AcceptedNoContentReadsAsAnEmptyList)
{
    auto client = makeClient();
    transport.reply(204, "");
    // The empty body is replaced before it is stored, so the answer and the saved entry both read
    // as a JSON list with nothing in it.
    EXPECT_EQ(get(client, kURL, 1800, true).body, "[]");
    EXPECT_EQ(client.cache().at(kURL)->data, "[]");
    // A 203 is taken like a 200, and this call needs no leave for 204 to get it.
    transport.reply(203, "{\"b\":2}");
    clock.advance(Seconds(1800));
    EXPECT_EQ(get(client).body, "{\"b\":2}");
}

TEST_F(WeatherClientTest, OriginIsCheckedBeforeAnyRequest)
{
    auto client = makeClient();
    const std::string sentence = "Response changed or could not be read (weather origin).";
    // The host is compared as a whole: a longer name that begins with the allowed one, or the
    // allowed name inside a query, does not match. Plain http is refused even for the right host.
    for (const std::string url : { "http://api.met.no/x", "https://api.met.no.evil.example/x",
             "https://evil.example/?h=api.met.no", "https://user@evil.example/x", "not a url", "" })
        expectSentence([&] { get(client, url); }, sentence);
    EXPECT_TRUE(transport.requests.empty());
    // A refused URL says nothing about the host, so no cool-down may follow from it.
    EXPECT_TRUE(client.retries().hosts.empty());
}

TEST_F(WeatherClientTest, TransportFailureCoolsTheHostDownFiveMinutes)
{
    auto client = makeClient();
    transport.fail();
    EXPECT_THROW(get(client), TransportError);
    EXPECT_EQ(client.retries().hosts.at("api.met.no"), clock.now() + Seconds(300));
    // One second short of the 300 s the host is still closed. At exactly 300 s it is open again.
    clock.advance(Seconds(299));
    expectSentence([&] { get(client); }, kCoolingDown);
    clock.advance(Seconds(1));
    transport.reply(200);
    EXPECT_NO_THROW(get(client));
}

// A Refresh lifts only the cool-downs that a failed connection left: a host that answered "busy"
// keeps its own, and one that was reached since is no longer counted as unreached.
TEST_F(WeatherClientTest, ForgettingUnreachedHostsKeepsTheCoolDownsServersAskedFor)
{
    auto client = makeClient();
    const std::string busyURL = "https://api.brightsky.dev/weather?lat=1";
    const std::set<std::string> busyHosts { "api.brightsky.dev" };
    transport.fail();
    EXPECT_THROW(get(client), TransportError);
    // This host did answer, so its cool-down is the server's own, unlike the one left by the
    // failed connection above.
    transport.reply(503);
    EXPECT_THROW(client.get(busyURL, busyHosts, false, kAcceptAll, 1800), MeterError);

    client.forgetUnreachedHosts();
    transport.reply(200);
    EXPECT_NO_THROW(get(client)) << "the unreached host is asked again";
    expectSentence([&] { client.get(busyURL, busyHosts, false, kAcceptAll, 1800); }, kCoolingDown);
    // The failed attempt, the 503 and the 200. The call refused by the cool-down adds none.
    EXPECT_EQ(transport.requests.size(), 3U);

    // Reached now: a later refusal's cool-down is the server's and stays too.
    transport.reply(429);
    // The other URL is needed here, since kURL now has a fresh entry and would be served from the
    // cache.
    EXPECT_THROW(get(client, kOtherURL), MeterError);
    client.forgetUnreachedHosts();
    expectSentence([&] { get(client, kOtherURL); }, kCoolingDown);
}

TEST_F(WeatherClientTest, CancelledCallsChangeNothing)
{
    auto client = makeClient();
    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the call, so it ends before the transport is asked.
    EXPECT_THROW(client.get(kURL, kHosts, false, kAcceptAll, 1800, stop.get_token()), Cancelled);
    EXPECT_TRUE(transport.requests.empty());

    std::stop_source during;
    WeatherClient cancelling(
        std::nullopt, clock, [&](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) {
            // The stop arrives while the request is under way, and the transport still returns a
            // complete 200. The client has to look at the token again afterwards: the answer is
            // not stored, and the host is not cooled down for a stop it did not cause.
            during.request_stop();
            return HttpResponse { 200, {}, "{}" };
        });
    EXPECT_THROW(cancelling.get(kURL, kHosts, false, kAcceptAll, 1800, during.get_token()), Cancelled);
    EXPECT_TRUE(cancelling.cache().empty());
    EXPECT_TRUE(cancelling.retries().hosts.empty());
}

TEST_F(WeatherClientTest, RejectedBodiesAreNeitherStoredNorServed)
{
    auto client = makeClient();
    transport.reply(200, "{\"good\":1}");
    get(client);
    clock.advance(Seconds(1800));
    transport.reply(200, "{\"bad\":1}");
    expectSentence(
        [&] { get(client, kURL, 1800, false, kRejectAll); }, "Response changed or could not be read (MET timeseries).");
    // The refused body does not overwrite the older good one. The URL, not the host, then rests
    // for 300 s.
    EXPECT_EQ(client.cache().at(kURL)->data, "{\"good\":1}");
    EXPECT_EQ(client.retries().urls.at(kURL), clock.now() + Seconds(300));

    // A fresh saved body the check now rejects is dropped and the request goes out.
    auto fresh = makeClient();
    transport.reply(200, "{\"v\":1}");
    get(fresh);
    transport.reply(200, "{\"v\":2}");
    // Refuses the first body it sees, the saved one, and accepts the next. With a check that
    // refused both, the second call would fail instead of returning the new body.
    bool rejectedOnce = false;
    const WeatherClient::BodyCheck firstRejects = [&](std::string_view, Date) {
        if (!rejectedOnce) {
            rejectedOnce = true;
            throw MeterError::invalid("changed");
        }
    };
    EXPECT_EQ(get(fresh, kURL, 1800, false, firstRejects).body, "{\"v\":2}");
}

TEST_F(WeatherClientTest, StationFilesAskForOctetStreams)
{
    auto client = makeClient();
    transport.reply(200, "PK");
    client.get("https://api.met.no/stations/K/MOSMIX_L_LATEST_10384.kmz", kHosts, false, kAcceptAll, 3600);
    EXPECT_EQ(transport.header(0, "Accept"), "application/octet-stream");
}

TEST_F(WeatherClientTest, PersistBoundsTheCacheByCountAndBytes)
{
    auto client = makeClient();
    for (int i = 0; i < 40; ++i) {
        transport.reply(200, "{}");
        get(client, kURL + "&n=" + std::to_string(i));
        // The step gives each entry its own receive time and expiry, so it is certain which ones
        // are oldest.
        clock.advance(Seconds(1));
    }
    const auto cache = client.cache();
    EXPECT_EQ(cache.size(), 32U);
    // All 40 are well within their lifetime, so the bound of 32 alone removes entries, and it
    // takes the first 8.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(cache.count(kURL + "&n=" + std::to_string(i))) << i;

    auto large = makeClient();
    for (int i = 0; i < 3; ++i) {
        transport.reply(200, "{}");
        get(large, kURL + "&n=" + std::to_string(i));
        clock.advance(Seconds(1));
    }
    // Small enough for the transport's limit, yet larger than the whole cache budget. The call
    // succeeds, but the three small entries go as well as the large one.
    transport.reply(200, std::string(8'200'000, 'x'));
    get(large, kURL + "&big");
    EXPECT_TRUE(large.cache().empty());
}

TEST_F(WeatherClientTest, PersistKeepsTheLatestURLCoolDownsAndDropsExpiredOnes)
{
    auto client = makeClient();
    for (int i = 0; i < 200; ++i) {
        transport.reply(404);
        EXPECT_THROW(get(client, kURL + "&n=" + std::to_string(i)), MeterError);
        // The 200 steps are far shorter than the 21,600 s of a 404, so no cool-down runs out
        // during the loop.
        clock.advance(Seconds(1));
    }
    const auto urls = client.retries().urls;
    EXPECT_EQ(urls.size(), 128U);
    EXPECT_TRUE(urls.count(kURL + "&n=199"));
    // Of 200 cool-downs the latest 128 stay, and 200 - 128 = 72 is the first number kept.
    EXPECT_FALSE(urls.count(kURL + "&n=71"));
    EXPECT_TRUE(urls.count(kURL + "&n=72"));

    const Date last = urls.at(kURL + "&n=199");
    // The cool-down of n=198 ends at exactly this second and counts as over, which leaves n=199
    // alone. One second later that one goes too.
    clock.set(last - Seconds(1));
    client.persist();
    EXPECT_EQ(client.retries().urls.size(), 1U);
    clock.set(last);
    client.persist();
    EXPECT_TRUE(client.retries().urls.empty());
}

// A body check takes as long as its parser: the client's lock is free while it runs, for a new
// answer, a stored one and a revalidated one alike. Each check asks another thread to take the
// lock and waits (bounded) for it to get there.
TEST_F(WeatherClientTest, BodyChecksRunWithoutTheLock)
{
    auto client = makeClient(true);
    // The destructor of a future from std::async waits for its task. Were it destroyed inside the
    // check while the client held its lock, the two would wait for each other for good.
    std::vector<std::future<WeatherRetryState>> others; // kept until the lock is surely free again
    std::vector<bool> lockFree;
    const WeatherClient::BodyCheck check = [&](std::string_view, Date) {
        others.push_back(std::async(std::launch::async, [&] { return client.retries(); }));
        // If the lock is held, this gives up after ten seconds and records false, so the test
        // fails instead of hanging.
        lockFree.push_back(others.back().wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    };
    transport.reply(200, "{}", { { "ETag", "\"a\"" } });
    get(client, kURL, 1800, false, check);
    get(client, kURL, 1800, false, check);
    clock.advance(Seconds(1800));
    transport.reply(304, "");
    get(client, kURL, 1800, false, check);
    // Three checks but two requests: the second call was answered from the cache, and its saved
    // body was checked all the same.
    EXPECT_EQ(transport.requests.size(), 2U);
    EXPECT_EQ(lockFree, (std::vector<bool> { true, true, true }));
}

TEST_F(WeatherClientTest, AirQualityScheduleKeepsOnlyTheComingHour)
{
    auto client = makeClient(true);
    const Date noon = clock.now();
    // The hour's end is included: 3600 s is kept and 3601 s is not. A time of zero is kept too,
    // while a past one is dropped.
    client.scheduleAirQuality("exactly", 3600);
    client.scheduleAirQuality("beyond", 3601);
    client.scheduleAirQuality("past", -60);
    client.scheduleAirQuality("now", 0);
    auto schedule = client.airQualitySchedule();
    EXPECT_EQ(schedule.at("exactly"), noon + Seconds(3600));
    EXPECT_FALSE(schedule.count("beyond"));
    EXPECT_FALSE(schedule.count("past"));
    EXPECT_EQ(schedule.size(), 2U);

    for (int i = 0; i < 32; ++i)
        client.scheduleAirQuality("k" + std::to_string(i), 300);
    EXPECT_EQ(client.airQualitySchedule().size(), 1U); // 32 remained, so the schedule was cleared
    // Reads the same file, which shows that the schedule is saved as it changes, with no request
    // involved.
    WeatherClient restarted(cacheFile(), clock, transport.transport());
    EXPECT_EQ(restarted.airQualitySchedule(), client.airQualitySchedule());
}

TEST_F(WeatherClientTest, StateSurvivesARestartInOwnerOnlyFiles)
{
    {
        auto client = makeClient(true);
        // The length is given because the body starts with a zero byte, where a plain literal
        // would end. These bytes are not valid UTF-8 either, so this checks that a body survives
        // the JSON file byte for byte.
        transport.reply(200, std::string("\x00\xFF{}", 4), { { "ETag", "\"e\"" } });
        get(client);
        // Leaves a cool-down behind, so that the second file has something to bring back.
        transport.reply(500);
        EXPECT_THROW(get(client, "https://api.met.no/other"), MeterError);
    }
    WeatherClient restarted(cacheFile(), clock, transport.transport());
    EXPECT_EQ(restarted.cache().at(kURL)->data, std::string("\x00\xFF{}", 4));
    EXPECT_EQ(restarted.cache().at(kURL)->etag, "\"e\"");
    EXPECT_EQ(restarted.retries().hosts.size(), 1U);
    struct stat info { };
    ASSERT_EQ(::stat(cacheFile().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    ASSERT_EQ(::stat((cacheFile().string() + ".retry").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(WeatherClientTest, OversizedOrBrokenFilesStartThatStateEmpty)
{
    {
        auto client = makeClient(true);
        transport.reply(200, "{}");
        get(client);
        transport.reply(500);
        EXPECT_THROW(get(client, "https://api.met.no/other"), MeterError);
    }
    AppFiles::writeBytes("{not json", cacheFile().string() + ".retry");
    WeatherClient brokenRetry(cacheFile(), clock, transport.transport());
    // The two files are read independently: a broken cool-down file costs the cool-downs but not
    // the saved forecasts.
    EXPECT_EQ(brokenRetry.cache().size(), 1U);
    EXPECT_TRUE(brokenRetry.retries().hosts.empty());

    AppFiles::writeBytes(std::string(12'000'000, ' '), cacheFile());
    WeatherClient oversized(cacheFile(), clock, transport.transport());
    EXPECT_TRUE(oversized.cache().empty());

    // One entry without "receivedAt" fails the whole file.
    AppFiles::writeBytes(
        R"({"a":{"data":"e30=","expires":1,"receivedAt":1},"b":{"data":"e30=","expires":1}})", cacheFile());
    WeatherClient strict(cacheFile(), clock, transport.transport());
    EXPECT_TRUE(strict.cache().empty());
}

TEST_F(WeatherClientTest, ValidatorsCountInTheByteBudget)
{
    // Two bodies that fit 8,000,000 bytes alone, but not with their validators.
    auto client = makeClient();
    // The bodies come to 2 × 3,999,000 = 7,998,000 bytes. Four validators of 1,024 bytes add
    // 4,096, which makes 8,002,096 and passes the budget, so the older entry has to go.
    const std::string validator(1'024, 'v');
    for (int i = 0; i < 2; ++i) {
        transport.reply(200, std::string(3'999'000, 'x'), { { "ETag", validator }, { "Last-Modified", validator } });
        get(client, kURL + "&n=" + std::to_string(i));
        clock.advance(Seconds(1));
    }
    const auto cache = client.cache();
    EXPECT_EQ(cache.size(), 1U);
    EXPECT_EQ(cache.count(kURL + "&n=1"), 1U);
}

TEST_F(WeatherClientTest, CoolDownsReadBackAreBoundedLikeNewOnes)
{
    WeatherRetryState saved;
    // Ten years ahead, which is cut to one day on reading. The 600 s below lie within the bound
    // and come back unchanged.
    saved.hosts["api.met.no"] = clock.now() + Seconds(10 * 365 * 86'400.0);
    saved.urls[kURL] = clock.now() + Seconds(600);
    AppFiles::write(saved, cacheFile().string() + ".retry");

    const auto client = makeClient(true);
    EXPECT_EQ(client.retries().hosts.at("api.met.no"), clock.now() + Seconds(86'400));
    EXPECT_EQ(client.retries().urls.at(kURL), clock.now() + Seconds(600));
}

// Requests from several threads persist concurrently; whatever order the writes take, the file
// ends with the newest state, which holds every answer.
TEST_F(WeatherClientTest, ConcurrentAnswersAllReachTheFile)
{
    // This transport keeps no state, so several threads can call it at once.
    WeatherClient client(
        cacheFile(), clock, [](const HttpRequest&, const std::set<std::string>&, std::int64_t, std::stop_token) {
            return HttpResponse { 200, {}, "{}" };
        });
    constexpr int kThreads = 4;
    constexpr int kPerThread = 6;
    {
        // The threads join when the vector goes out of scope, so every request has finished before
        // the file is read below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value, because the loop changes it while earlier
            // threads are still running.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                    get(client, kURL + "&t=" + std::to_string(t) + "&i=" + std::to_string(i));
            });
        }
    }
    // 4 × 6 = 24 entries stay under the cache's bound of 32, so a smaller count would mean that an
    // answer was lost.
    EXPECT_EQ(makeClient(true).cache().size(), std::size_t(kThreads * kPerThread));
}
