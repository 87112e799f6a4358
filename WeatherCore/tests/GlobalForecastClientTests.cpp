/*
 * Exercises the client that fetches forecast data over HTTP, with a scripted transport and a
 * hand-moved clock in place of the network and real time. A fetch may be answered from a stored
 * body; otherwise it has to pass the host's cool-down, its daily request budget and the gap since
 * the last request before anything is sent. The tests follow that path and check what each outcome
 * leaves in the cache: bodies, the attempts in the ledger and the ends of cool-downs. Replies are
 * queued before the fetch that uses them, so the order of the script has to match the order of the
 * requests. The last tests cover the choice of forecast hours and model run, and a whole forecast
 * put together from many fetches.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "WeatherCore/GFSParser.h"
#include "WeatherCore/GlobalForecastClient.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/FakeTransport.h"
#include "WeatherCore/tests/GribFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

namespace {

// The two addresses lie on different hosts because the client treats the hosts differently: this
// one gets a gap of at least 10 s between requests, the other just the configured spacing.
const std::string kGFS = "https://nomads.ncep.noaa.gov/x?a=1";
const std::string kOther = "https://example.org/y";
// A validator refuses a body by throwing, so one that does nothing accepts whatever arrives.
const GlobalForecastClient::Validate kAccept = [](std::string_view) {};
const std::string kBudget
    = "Public weather request budget reached. Saved data remains available; requests resume automatically.";

// Clients made here hold references into the fixture through the wait callback, so they must not
// outlive the test. The clock and the transport are shared by all clients of a test, while
// responses, attempts and cool-downs belong to the client; a second makeClient() without a file
// therefore starts with a clean record at the current clock time.
class GlobalForecastClientTest : public TemporaryHome {
protected:
    std::filesystem::path cacheFile() const { return AppFiles::folder("cache") / "global-weather.json"; }

    // Without a file the cache lives in memory alone; with one, a later client can read back what
    // an earlier one stored.
    GlobalForecastClient makeClient(
        double spacing = 1, bool withFile = false, GlobalForecastClient::ShortTime shortTime = {})
    {
        // The waits move the manual clock instead of sleeping, and are recorded.
        return GlobalForecastClient(
            withFile ? std::optional(cacheFile()) : std::nullopt, clock, transport.transport(), spacing, {},
            [this](Seconds duration, std::stop_token stop) {
                waits.push_back(duration.count());
                // Asking for the stop here, without moving the clock, puts the cancellation
                // exactly inside the gap between two requests. It reaches a fetch only if that
                // fetch was given the token of `cancel`.
                if (cancelDuringWait)
                    cancel.request_stop();
                else
                    clock.advance(duration);
                (void)stop;
            },
            Calendar::utc(), std::move(shortTime));
    }

    // Hours and minutes are cut, not rounded, so an end at 12:59:59.5 reads 12:59. The sentence
    // carries no full stop after the time.
    std::string coolingDown(Date until) const
    {
        const auto local = Calendar::utc().local(until);
        return fmt::format("Public weather service is cooling down until {:02d}:{:02d}", local.hour, local.minute);
    }

    // Many expected times are counted from this start: 12:20 plus 7200 s is the 14:20 of the
    // Retry-After date, and 12:20 less five hours selects the 06 UTC run.
    ManualClock clock { utc(2024, 5, 1, 12, 20) };
    FakeTransport transport;
    std::vector<double> waits;
    bool cancelDuringWait = false;
    std::stop_source cancel;
};

} // namespace

TEST(WeatherRequestLedger, CountsAttemptsOfTheLastDay)
{
    const Date now = utc(2024, 5, 1, 12);
    WeatherRequestLedger ledger;
    // The 127 attempts are 100 to 226 s old, all well within the day, so one more fits under the
    // limit of 128 and the next is refused. The refused one is not recorded, or the size would
    // reach 129.
    for (int i = 0; i < 127; ++i)
        ledger.attempts["h"].push_back(now - Seconds(100 + i));
    ledger.reserve("h", now, 128);
    EXPECT_EQ(ledger.attempts["h"].size(), 128U);
    expectSentence([&] { ledger.reserve("h", now, 128); }, kBudget);
    EXPECT_EQ(ledger.attempts["h"].size(), 128U);

    // Exactly a day old no longer counts; a moment younger does; one ahead of now (clock set back) does.
    WeatherRequestLedger edges;
    // The limit is 2 and three attempts are listed. Dropping the one that is exactly 86,400 s old
    // still leaves two, so the reservation fails; the checks below show that the pruning is kept
    // even though it was refused.
    edges.attempts["h"] = { now - Seconds(86'400), now - Seconds(86'399.9), now + Seconds(50) };
    edges.attempts["other"] = { now - Seconds(90'000) };
    expectSentence([&] { edges.reserve("h", now, 2); }, kBudget);
    EXPECT_EQ(edges.attempts["h"], (std::vector<Date> { now - Seconds(86'399.9), now + Seconds(50) }));
    EXPECT_TRUE(edges.attempts["other"].empty()); // pruned, but the host keeps its entry
    EXPECT_TRUE(edges.attempts.count("other"));

    WeatherRequestLedger empty;
    // A refusal for an unknown host must not leave an empty entry behind; the entry appears with
    // the first attempt granted.
    expectSentence([&] { empty.reserve("new", now, 0); }, kBudget);
    EXPECT_FALSE(empty.attempts.count("new"));
    empty.reserve("new", now, 1);
    EXPECT_EQ(empty.attempts["new"], std::vector<Date> { now });
}

TEST_F(GlobalForecastClientTest, CacheFileRoundTripsAndPartialFilesLoadEmpty)
{
    {
        // The inner scope ends this client before the next one reads the file. The body holds a
        // zero byte, hence the explicit length of 6: it proves that binary data survives being
        // stored as text.
        auto client = makeClient(1, true);
        transport.reply(200, std::string("\x00\x01GRIB", 6));
        client.fetchData(kOther, clock.now() + Seconds(3600), kAccept);
    }
    auto reloaded = makeClient(1, true);
    const GlobalCache cache = reloaded.cache();
    ASSERT_EQ(cache.responses.size(), 1U);
    EXPECT_EQ(cache.responses.at(kOther).data, std::string("\x00\x01GRIB", 6));
    // The attempts are saved along with the bodies, so restarting the program does not hand out a
    // new budget.
    EXPECT_EQ(cache.ledger.attempts.at("example.org").size(), 1U);

    // The first document lacks retryAfter, the second lacks the ledger's attempts, and the third
    // has a response with nothing but data and receivedAt. One missing part empties the whole
    // cache; the parts that could be read are not kept.
    for (const char* text :
        { R"({"responses":{},"ledger":{"attempts":{}}})", R"({"responses":{},"ledger":{},"retryAfter":{}})",
            R"({"responses":{"u":{"data":"AA==","receivedAt":1}},"ledger":{"attempts":{}},"retryAfter":{}})" }) {
        AppFiles::writeBytes(text, cacheFile());
        EXPECT_EQ(makeClient(1, true).cache(), GlobalCache {}) << text;
    }
    // A complete document does load, with dates written as plain seconds from the reference date.
    // The end at 2 comes back unchanged, as only ends more than a day ahead are cut.
    AppFiles::writeBytes(R"({"responses":{},"ledger":{"attempts":{"h":[1.5]}},"retryAfter":{"h":2}})", cacheFile());
    EXPECT_EQ(makeClient(1, true).cache().retryAfter.at("h"), dateFromReferenceSeconds(2));
    // The size limit: a document padded to 12,000,000 bytes is not read, one of 11,999,999 is.
    const auto padded = [&](std::size_t size) {
        // Trailing spaces leave the JSON valid, so the size alone decides whether the document is
        // read.
        std::string text = R"({"responses":{},"ledger":{"attempts":{}},"retryAfter":{"h":2}})";
        text.resize(size, ' ');
        std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc) << text;
    };
    padded(12'000'000);
    EXPECT_EQ(makeClient(1, true).cache(), GlobalCache {});
    padded(11'999'999);
    EXPECT_EQ(makeClient(1, true).cache().retryAfter.size(), 1U);
}

TEST_F(GlobalForecastClientTest, StoredBodiesAreServedUntilTheirExpiry)
{
    auto client = makeClient();
    transport.reply(200, "first");
    const Date received = clock.now();
    client.fetchData(kOther, received + Seconds(600), kAccept);

    // While the host cools down and its budget is spent, the stored body is still served.
    GlobalCache cache = client.cache();
    // Half a second before the stored body expires. The next request goes to the same host 599.5 s
    // after the first, so no gap has to be waited out and the clock stays at 12:29:59.5.
    clock.advance(Seconds(599.5));
    transport.reply(500);
    // The 500 starts a cool-down of 1800 s for the host, which the stored body fetched next has to
    // be served in spite of.
    EXPECT_THROW(client.fetchData("https://example.org/other", received + Seconds(9999), kAccept), MeterError);
    const auto answer = client.fetchData(kOther, received + Seconds(600), kAccept);
    EXPECT_EQ(answer.body, "first");
    // The time is that of the original answer, not of the fetch that found it stored.
    EXPECT_EQ(answer.receivedAt, received);
    // Two requests sent, one body stored, seven bytes received; the bytes of a failed answer count
    // as well.
    EXPECT_EQ(client.audit(), (GlobalWeatherAudit { 2, 1, 7 })); // "first" and the 500's "{}"

    // At its expiry it is not served: the host is cooling down, so the fetch fails.
    clock.set(received + Seconds(600));
    // 12:29:59.5 + 1800 s ends at 12:59:59.5.
    expectSentence([&] { client.fetchData(kOther, clock.now() + Seconds(600), kAccept); },
        "Public weather service is cooling down until 12:59");
}

TEST_F(GlobalForecastClientTest, RejectedStoredBodyIsRemovedAndFetchedAgain)
{
    auto client = makeClient();
    transport.reply(200, "old");
    client.fetchData(kOther, clock.now() + Seconds(3600), kAccept);
    transport.reply(200, "new");
    // The validator runs on stored bodies too. Refusing "old" is not treated as a failure of the
    // host: no cool-down begins, and the same call goes on to request "new".
    const auto answer = client.fetchData(kOther, clock.now() + Seconds(3600), [](std::string_view body) {
        if (body == "old")
            throw MeterError::invalid("GFS GRIB header");
    });
    EXPECT_EQ(answer.body, "new");
    EXPECT_EQ(client.cache().responses.at(kOther).data, "new");
}

TEST_F(GlobalForecastClientTest, RequestsToOneHostKeepTheirGap)
{
    struct Case {
        double spacing;
        std::string url;
        double expectedWait;
    };
    // On the first host a spacing below 10 s is raised to 10, so 1 and -5 both give 10, while 30
    // stands. On the other host 2 stays 2, and a spacing that is not a number counts as none, so
    // no wait is recorded at all.
    for (const auto& c : std::vector<Case> {
             { 1, kGFS, 10 }, { 30, kGFS, 30 }, { -5, kGFS, 10 }, { std::nan(""), kOther, 0 }, { 2, kOther, 2 } }) {
        waits.clear();
        auto client = makeClient(c.spacing);
        transport.reply(200, "a");
        transport.reply(200, "b");
        const Date start = clock.now();
        client.fetchData(c.url, start + Seconds(60), kAccept);
        // The suffix makes a different URL on the same host. The identical URL would be answered
        // from the stored body and never reach the gap.
        client.fetchData(c.url + "&second", start + Seconds(60), kAccept);
        EXPECT_EQ(waits, c.expectedWait > 0 ? std::vector<double> { c.expectedWait } : std::vector<double> {})
            << c.spacing;
        EXPECT_EQ(transport.requests.back().url, c.url + "&second");
    }
    EXPECT_EQ(transport.limits.front(), 1'000'000);
    EXPECT_EQ(transport.header(0, "User-Agent"), WeatherServiceConfiguration {}.userAgent());
}

// The public servers answer slowly: every request, to either host, waits up to 60 s for its next
// byte, where the transport's own default gives up after 25 s.
TEST_F(GlobalForecastClientTest, EachRequestWaitsSixtySecondsForItsNextByte)
{
    // Two hosts are used because the gap rules differ between them, while the timeout must not.
    auto client = makeClient();
    transport.reply(200, "a");
    transport.reply(200, "b");
    client.fetchData(kGFS, clock.now() + Seconds(60), kAccept);
    client.fetchData(kOther, clock.now() + Seconds(60), kAccept);
    ASSERT_EQ(transport.requests.size(), 2U);
    for (const auto& request : transport.requests)
        EXPECT_EQ(request.timeout, std::optional(std::chrono::milliseconds(60'000))) << request.url;
}

TEST_F(GlobalForecastClientTest, BusyAnswersCoolTheHostDownForTheirRetryAfter)
{
    struct Case {
        std::optional<std::string> retryAfter;
        double coolDown;
    };
    // The cool-down is held between 3600 and 86,400 s: 120 is raised to 3600, 7200.5 stands,
    // 999999999 is cut to a day. Text that is no number or date, a number too large for a double,
    // and "inf" fall back to 3600. The date works in each round because the clock never moves
    // here: a new client's first request has no gap to wait for.
    const std::vector<Case> cases { { "120", 3600 }, { "7200", 7200 }, { "7200.5", 7200.5 },
        { "Wed, 01 May 2024 14:20:00 GMT", 7200 }, { "soon", 3600 }, { std::nullopt, 3600 }, { "-50", 3600 },
        { "1e400", 3600 }, { "inf", 3600 }, { "999999999", 86'400 } };
    for (const long status : { 429L, 503L }) {
        for (const auto& c : cases) {
            // A new client for each case, as the cool-down left by the previous one would refuse
            // the fetch before it was sent.
            auto client = makeClient();
            HttpHeaders headers;
            if (c.retryAfter)
                headers.emplace_back("retry-after", *c.retryAfter);
            transport.reply(status, "", headers);
            expectSentence([&] { client.fetchData(kOther, clock.now() + Seconds(60), kAccept); },
                "Service returned HTTP " + std::to_string(status) + ".");
            EXPECT_EQ(client.cache().retryAfter.at("example.org"), clock.now() + Seconds(c.coolDown))
                << c.retryAfter.value_or("(none)");
        }
    }
}

TEST_F(GlobalForecastClientTest, OtherFailuresCoolDownHalfAnHour)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string sentence;
    };
    // 204 and 206 are refused although they are success codes. The empty sentence marks the
    // transport failure, which is checked by its exception type instead of its text.
    const std::vector<Case> cases {
        { "404", [&] { transport.reply(404); }, "Service returned HTTP 404." },
        { "204", [&] { transport.reply(204); }, "Service returned HTTP 204." },
        { "206", [&] { transport.reply(206); }, "Service returned HTTP 206." },
        { "transport", [&] { transport.fail(); }, "" },
        { "rejected body", [&] { transport.reply(200, "bad"); }, invalidSentence("GFS GRIB header") },
    };
    const auto validate = [](std::string_view body) {
        if (body == "bad")
            throw MeterError::invalid("GFS GRIB header");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = makeClient();
        c.script();
        const Date failedAt = clock.now();
        if (c.sentence.empty())
            EXPECT_THROW(client.fetchData(kOther, clock.now() + Seconds(60), validate), TransportError);
        else
            expectSentence([&] { client.fetchData(kOther, clock.now() + Seconds(60), validate); }, c.sentence);
        // The failed request still costs one attempt of the budget, and the refused body is not
        // stored.
        EXPECT_EQ(client.cache().retryAfter.at("example.org"), failedAt + Seconds(1800));
        EXPECT_TRUE(client.cache().responses.empty());
        EXPECT_EQ(client.cache().ledger.attempts.at("example.org").size(), 1U);

        // During the cool-down no request goes out and the end stays where it was.
        const std::size_t sent = transport.requests.size();
        // One second before the end. The refusal must not push the end further out, or a caller
        // that keeps trying would never get through.
        clock.advance(Seconds(1799));
        expectSentence([&] { client.fetchData(kOther, clock.now() + Seconds(60), validate); },
            coolingDown(failedAt + Seconds(1800)));
        EXPECT_EQ(transport.requests.size(), sent);
        EXPECT_EQ(client.cache().retryAfter.at("example.org"), failedAt + Seconds(1800));
        clock.advance(Seconds(1));
    }
}

TEST_F(GlobalForecastClientTest, ACoolDownNeverShortensALaterOne)
{
    auto client = makeClient();
    transport.reply(429, "", { { "Retry-After", "7200" } });
    EXPECT_THROW(client.fetchData(kOther, clock.now() + Seconds(60), kAccept), MeterError);
    EXPECT_EQ(client.cache().retryAfter.at("example.org"), clock.now() + Seconds(7200));
}

// A file's cool-down ends at most a day after the client reads it, as a fresh refusal's would.
// The end of a cool-down is written by the program's formatter (the locale's short time), with
// nothing after it.
TEST_F(GlobalForecastClientTest, TheCoolDownsEndIsWrittenInTheGivenTimeStyle)
{
    // Declared before the client, whose formatter writes into it.
    std::vector<Date> formatted;
    auto client = makeClient(1, false, [&](Date date) {
        formatted.push_back(date);
        const auto local = Calendar::utc().local(date);
        // Hours turn into the 12-hour form: 13 gives (13 + 11) % 12 + 1 = 1, and both 0 and 12
        // give 12.
        return fmt::format("{}:{:02d} {}", (local.hour + 11) % 12 + 1, local.minute, local.hour < 12 ? "AM" : "PM");
    });
    transport.reply(503);
    const Date failedAt = clock.now();
    EXPECT_THROW(client.fetchData(kOther, clock.now() + Seconds(60), kAccept), MeterError);
    // 12:20 + 3600 s.
    expectSentence([&] { client.fetchData(kOther, clock.now() + Seconds(60), kAccept); },
        "Public weather service is cooling down until 1:20 PM");
    // A single entry shows that the failure itself formats nothing; only the refusal that follows
    // does, with the end of the cool-down.
    EXPECT_EQ(formatted, (std::vector<Date> { failedAt + Seconds(3600) }));
}

TEST_F(GlobalForecastClientTest, CoolDownsReadBackLastAtMostADay)
{
    const Date tenYears = clock.now() + Seconds(10 * 365.25 * 86'400);
    // The doubled braces are literal ones to fmt; the two single pairs take the dates.
    AppFiles::writeBytes(fmt::format(R"({{"responses":{{}},"ledger":{{"attempts":{{}}}},)"
                                     R"("retryAfter":{{"example.org":{},"other.org":{}}}}})",
                             referenceSeconds(tenYears), referenceSeconds(clock.now() + Seconds(600))),
        cacheFile());
    auto client = makeClient(1, true);
    // The end ten years away is cut to one day from now, and the one 600 s away is kept. Without
    // the limit a damaged file or a wrongly set clock could block a host for years.
    EXPECT_EQ(client.cache().retryAfter,
        (std::map<std::string, Date> {
            { "example.org", clock.now() + Seconds(86'400) }, { "other.org", clock.now() + Seconds(600) } }));
    expectSentence([&] { client.fetchData(kOther, clock.now() + Seconds(60), kAccept); },
        coolingDown(clock.now() + Seconds(86'400)));
    // The end itself no longer belongs to the cool-down: exactly 86,400 s later the request goes
    // out.
    clock.advance(Seconds(86'400));
    transport.reply(200, "x");
    EXPECT_EQ(client.fetchData(kOther, clock.now() + Seconds(60), kAccept).body, "x");
}

TEST_F(GlobalForecastClientTest, SpentBudgetRefusesWithoutRequestButServesStoredBodies)
{
    // With no spacing the clock stands still, so all 128 attempts fall within one day and no
    // stored body expires during the test.
    auto client = makeClient(0);
    for (int i = 0; i < 128; ++i) {
        transport.reply(200, "x");
        client.fetchData(kOther + "?" + std::to_string(i), clock.now() + Seconds(3600), kAccept);
    }
    expectSentence([&] { client.fetchData(kOther + "?new", clock.now() + Seconds(3600), kAccept); }, kBudget);
    EXPECT_EQ(transport.requests.size(), 128U);
    // Stored bodies are looked up before the budget is checked, so a spent budget does not affect
    // them. Nor does running out count as a failure: no cool-down is set.
    EXPECT_EQ(client.fetchData(kOther + "?5", clock.now() + Seconds(3600), kAccept).body, "x");
    EXPECT_FALSE(client.cache().retryAfter.count("example.org"));
}

TEST_F(GlobalForecastClientTest, CancelledDuringTheGapRecordsNothing)
{
    auto client = makeClient();
    transport.reply(200, "a");
    client.fetchData(kGFS, clock.now() + Seconds(60), kAccept);
    cancelDuringWait = true;
    // The second URL has to wait out the 10 s gap, and the stop arrives during it. The single
    // attempt left is the first fetch's, so an attempt is recorded after the wait and not before.
    EXPECT_THROW(client.fetchData(kGFS + "&b", clock.now() + Seconds(60), kAccept, cancel.get_token()), Cancelled);
    EXPECT_EQ(client.cache().ledger.attempts.at("nomads.ncep.noaa.gov").size(), 1U);
    EXPECT_TRUE(client.cache().retryAfter.empty());
    EXPECT_EQ(transport.requests.size(), 1U);
}

TEST_F(GlobalForecastClientTest, ConcurrentFetchesLineUpOneGapApart)
{
    // The real wait, with a spacing short enough for a test.
    ManualClock frozen(clock.now());
    // The transport may be called from both threads, so the list needs its own lock.
    std::mutex guard;
    std::vector<std::string> order;
    GlobalForecastClient client(
        std::nullopt, frozen,
        [&](const HttpRequest& request, const std::set<std::string>&, std::int64_t, std::stop_token) {
            std::lock_guard lock(guard);
            order.push_back(request.url);
            return HttpResponse { 200, {}, "ok" };
        },
        0.2);
    const auto started = std::chrono::steady_clock::now();
    std::thread second([&] { client.fetchData(kOther + "?2", frozen.now() + Seconds(60), kAccept); });
    client.fetchData(kOther + "?1", frozen.now() + Seconds(60), kAccept);
    // Joining before the checks lets `order` be read without the lock. Which URL came first is
    // left open, so only the count is compared.
    second.join();
    // The manual clock stands still, so whichever fetch came second waited the whole gap.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));
    EXPECT_EQ(order.size(), 2U);
}

TEST(GlobalForecastHours, CurrentHourAndEveryThreeHourBoundaryForTwoDays)
{
    // The list opens with the hour already begun, 07:00, then takes the multiples of three up to
    // 48 hours later: 09:00 to 06:00 two days on are 16 boundaries, 17 hours in all. When the
    // start is itself a boundary, as at 09:00, it is not listed twice.
    const auto at0720 = GlobalForecastClient::forecastHours(utc(2024, 5, 1, 7, 20), 3);
    ASSERT_EQ(at0720.size(), 17U);
    EXPECT_EQ(at0720.front(), utc(2024, 5, 1, 7));
    EXPECT_EQ(at0720[1], utc(2024, 5, 1, 9));
    EXPECT_EQ(at0720.back(), utc(2024, 5, 3, 6));
    const auto at0900 = GlobalForecastClient::forecastHours(utc(2024, 5, 1, 9), 3);
    ASSERT_EQ(at0900.size(), 17U);
    EXPECT_EQ(at0900.front(), utc(2024, 5, 1, 9));
    EXPECT_EQ(at0900[1], utc(2024, 5, 1, 12));
    EXPECT_EQ(at0900.back(), utc(2024, 5, 3, 9));
    // A step of 0 acts as 1 and gives 49 hours. For 100 the three hours are what a step of 24
    // yields: 09:00, then midnight on 2 and 3 May.
    EXPECT_EQ(GlobalForecastClient::forecastHours(utc(2024, 5, 1, 9), 0).size(), 49U);
    EXPECT_EQ(GlobalForecastClient::forecastHours(utc(2024, 5, 1, 9), 100).size(), 3U);
}

TEST_F(GlobalForecastClientTest, GFSForecastOfAWholeRun)
{
    // At 12:20 the newest run begun 5 hours ago is 06 UTC; the hours are 12:00 ... 12:00 two days on,
    // forecast hours 6, 9, ..., 54.
    const Place berlin { "Berlin", 52.52, 13.40 };
    const std::string base = GribFixtures::subset("berlin");
    auto client = makeClient();
    // Seven replies, for hours 6 to 24, in the order the client asks for them; the 503 then meets
    // the request for hour 27.
    for (std::uint32_t hour = 6; hour < 27; hour += 3)
        transport.reply(200, GribFixtures::withForecastHour(base, hour));
    transport.reply(503);
    const Date started = clock.now();
    expectSentence([&] { client.gfsForecast(berlin, started); }, "Service returned HTTP 503.");
    EXPECT_EQ(client.cache().responses.size(), 7U);

    // After the cool-down the seven stored hours are served and only the rest is asked for.
    clock.advance(Seconds(3600));
    const std::size_t sent = transport.requests.size();
    for (std::uint32_t hour = 27; hour <= 54; hour += 3)
        transport.reply(200, GribFixtures::withForecastHour(base, hour));
    SourceForecast forecast;
    try {
        // The same start time is passed again, so that the run, the hours and thus the URLs match
        // the stored bodies.
        forecast = client.gfsForecast(berlin, started);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // Hours 27 to 54 in steps of three are ten requests; with the seven stored ones they make the
    // 17 points.
    EXPECT_EQ(transport.requests.size() - sent, 10U);
    EXPECT_NE(transport.requests[sent].url.find("f027"), std::string::npos);
    EXPECT_EQ(forecast.source, WeatherSource::gfs);
    EXPECT_EQ(forecast.issuedAt, utc(2024, 5, 1, 6));
    // The fetch time is that of the start, although the last bodies arrived more than an hour
    // later.
    EXPECT_EQ(forecast.fetchedAt, started);
    ASSERT_EQ(forecast.points.size(), 17U);
    EXPECT_EQ(forecast.points.front().time, utc(2024, 5, 1, 12));
    EXPECT_EQ(forecast.points.back().time, utc(2024, 5, 3, 12));
    EXPECT_NEAR(forecast.points.front().temperature, 15.0, 0.01);
    EXPECT_TRUE(forecast.coverage->starts_with("NOAA GFS \u00B7 0.25\u00B0 grid."));
    // Midnight is 18 hours after the start of the 06 UTC run.
    EXPECT_EQ(client.cache().responses.begin()->second.expires, utc(2024, 5, 2, 0));
    EXPECT_TRUE(forecast.isCurrent(clock.now()));
}

TEST_F(GlobalForecastClientTest, GFSRunAndRefusals)
{
    // At 04:59 the run is 18 UTC of the day before; at 05:00 it is 00 UTC.
    for (const auto& [now, run] : std::vector<std::pair<Date, std::string>> {
             { utc(2024, 5, 1, 4, 59), "dir=/gfs.20240430/18/" }, { utc(2024, 5, 1, 5), "dir=/gfs.20240501/00/" } }) {
        auto client = makeClient();
        // The 404 ends the forecast at its first request, which is enough to see the run in the
        // URL.
        transport.reply(404);
        clock.set(now);
        EXPECT_THROW(client.gfsForecast(Place { "", 52.52, 13.4 }, now), MeterError);
        EXPECT_NE(transport.requests.back().url.find(run), std::string::npos) << transport.requests.back().url;
    }
    auto client = makeClient();
    // A latitude of 95 lies outside the range of 90 degrees either way, and the place is refused
    // as invalid.
    expectSentence([&] { client.gfsForecast(Place { "", 95, 0 }, clock.now()); }, invalidSentence("GFS location"));
    expectSentence(
        [&] { client.gdpsForecast(); }, "GDPS is parked. The free automatic weather sources remain available.");
}
