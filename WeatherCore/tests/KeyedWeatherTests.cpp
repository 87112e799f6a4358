/*
 * Checks forecast requests that need an API key, from tidying a pasted key to the errors a caller
 * sees. The first tests send nothing: they compare normalised keys, request URLs and per-source
 * constants with literals. The later ones pass a key through testKey or loader, over a session
 * that either talks to a loopback HTTPS server or throws at once. In the loopback test, status and
 * body are shared with the server's handler by reference, so a step sets them before the call that
 * is to receive them.
 */
#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "WeatherCore/KeyedWeather.h"
#include "WeatherCore/WeatherIssueSentence.h"
#include "WeatherCore/tests/ExpectSentence.h"
#include "WeatherCore/tests/TestData.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

namespace {

// Sixteen characters, the shortest length accepted below. The "-" and "_" are legal in a key but
// become %2D and %5F in a URL, so the expected strings show whether the key was encoded.
constexpr const char* kKey = "abcDEF012345-_xy";
// Five decimals on purpose visible in the URLs: they carry four, so -33.86782 appears there as
// -33.8678 and 151.20732 as 151.2073.
const Place kSydney { "Sydney", -33.86782, 151.20732 };

// Turns "no request" into an empty string, so that a refusal and an exact URL can be checked with
// the same comparison.
std::string urlOf(WeatherSource source, std::string_view key = kKey)
{
    const auto request = KeyedWeather::request(source, key, kSydney.latitude, kSydney.longitude);
    return request ? request->url : std::string();
}

} // namespace

TEST(KeyedWeather, KeyNormalisation)
{
    const std::string sixteen = "abcdefghijklmnop";
    EXPECT_EQ(KeyedWeather::normalizedKey("  \t" + sixteen + "\n"), sixteen);
    // The no-break space and the line separator take several bytes in UTF-8, so trimming that
    // looked at ASCII white space alone would leave them in and the key would be refused.
    EXPECT_EQ(KeyedWeather::normalizedKey("\u00A0" + sixteen + "\u2028"), sixteen);
    EXPECT_EQ(KeyedWeather::normalizedKey(std::string(64, 'a')), std::string(64, 'a'));
    // With the accepted cases above, these set the length at 16 to 64: 15 and 65 are refused.
    // White space is removed at the ends only, so an inner space refuses the key, as do ".", "+"
    // and a letter outside ASCII.
    for (const std::string& refused :
        { sixteen.substr(1), std::string(65, 'a'), std::string("abcdefgh ijklmnop"), std::string("abcdefgh.ijklmnop"),
            std::string("abcdefgh+ijklmnop"), std::string("abcdefghijklmnoé"), std::string() })
        EXPECT_FALSE(KeyedWeather::normalizedKey(refused)) << refused;
}

TEST(KeyedWeather, RequestsCarryTheEncodedKey)
{
    // The minus sign of the latitude stays as it is while the hyphen in the key becomes %2D: the
    // key is encoded by itself, not the URL as a whole.
    EXPECT_EQ(urlOf(WeatherSource::weatherAPI),
        "https://api.weatherapi.com/v1/"
        "forecast.json?key=abcDEF012345%2D%5Fxy&q=-33.8678,151.2073&days=3&aqi=no&alerts=no");
    EXPECT_EQ(urlOf(WeatherSource::pirateWeather),
        "https://api.pirateweather.net/forecast/abcDEF012345%2D%5Fxy/-33.8678,151.2073"
        "?units=si&exclude=minutely,alerts&extend=hourly");
    EXPECT_EQ(urlOf(WeatherSource::visualCrossing),
        "https://weather.visualcrossing.com/VisualCrossingWebServices/rest/services/timeline/-33.8678,151.2073/"
        "next7days"
        "?unitGroup=metric&include=hours&contentType=json&key=abcDEF012345%2D%5Fxy");
    const auto request = KeyedWeather::request(WeatherSource::weatherAPI, kKey, 1, 2);
    EXPECT_EQ(request->headers, (HttpHeaders { { "User-Agent", "Tallyvane" } }));

    // No request for a source outside the three, nor for a key that was never accepted: a key
    // with "/" or "&" would otherwise change the path or the query.
    EXPECT_EQ(urlOf(WeatherSource::metNorway), "");
    EXPECT_EQ(urlOf(WeatherSource::pirateWeather, "abcdefgh/../../x&y"), "");
    // request normalises the key itself, so a caller may hand over the text as pasted.
    EXPECT_EQ(
        urlOf(WeatherSource::weatherAPI, "  abcdefghijklmnop\n"), urlOf(WeatherSource::weatherAPI, "abcdefghijklmnop"));
}

TEST(KeyedWeather, ConstantsPerSource)
{
    // Vectors compare element by element, so this fixes the order of the sources as well as the
    // set.
    EXPECT_EQ(KeyedWeather::sources(),
        (std::vector { WeatherSource::weatherAPI, WeatherSource::pirateWeather, WeatherSource::visualCrossing }));
    EXPECT_EQ(KeyedWeather::callBudget(WeatherSource::pirateWeather).monthlyLimit, 9'000);
    EXPECT_EQ(KeyedWeather::callBudget(WeatherSource::visualCrossing).minimumIntervalSeconds, 3'600);
    EXPECT_EQ(KeyedWeather::callBudget(WeatherSource::apple).monthlyLimit, 100'000);
    EXPECT_EQ(KeyedWeather::callBudget(WeatherSource::apple).minimumIntervalSeconds, 1'800);
    // A source outside the three still gets a text and an address instead of a failure; the
    // address is the one weatherAPI has.
    EXPECT_EQ(KeyedWeather::freePlanText(WeatherSource::nws), "Free plan: 3-day hourly forecast");
    EXPECT_EQ(KeyedWeather::signUpURL(WeatherSource::nws), KeyedWeather::signUpURL(WeatherSource::weatherAPI));
    EXPECT_NE(
        KeyedWeather::signUpURL(WeatherSource::pirateWeather), KeyedWeather::signUpURL(WeatherSource::weatherAPI));
}

// The key test as the settings pane runs it: real libcurl and TLS to a loopback server posing as
// each provider, answering with a status the test chooses.
TEST(KeyedWeather, TestKeyTurnsStatusesIntoFailures)
{
    const WeatherServiceConfiguration services;
    // The same host list goes to the server and to the client options, so requests can keep the
    // providers' own host names and still end at the loopback server.
    const std::vector<std::string> hosts { services.weatherAPIHost, services.pirateWeatherHost,
        services.visualCrossingHost };
    LoopbackHttpsServer server(hosts);
    int status = 200;
    std::string body;
    // The pattern matches any path, so one handler answers for all three providers. It reads
    // status and body when a request arrives, not when it is registered.
    server.get(".*", [&](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/json");
    });
    BoundedHTTP session(server.clientOptions(hosts));
    const Date now = utc(2026, 2, 6, 21, 30);

    body = testData("pirateweather_nyc.json");
    // Testing a key is a complete forecast fetch: a 200 answer is parsed and returned, stamped
    // with the time passed in.
    const auto forecast = KeyedWeather::testKey(WeatherSource::pirateWeather, kKey, kSydney, session, now);
    EXPECT_EQ(forecast.points.size(), 48U);
    EXPECT_EQ(forecast.fetchedAt, now);
    EXPECT_EQ(server.requests().at(0).target,
        "/forecast/abcDEF012345%2D%5Fxy/-33.8678,151.2073?units=si&exclude=minutely,alerts&extend=hourly");
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "Tallyvane");

    struct Case {
        WeatherSource source;
        int status;
        KeyedWeatherFailure expected;
    };
    // The meaning of 400 depends on the source: badKey for weatherAPI, plain http(400) for the
    // other two. 401 and 403 give badKey and 429 gives quota. 204 and 304 are not server errors,
    // yet they fail too, with their number kept.
    const std::vector<Case> cases {
        { WeatherSource::weatherAPI, 400, KeyedWeatherFailure::badKey() },
        { WeatherSource::pirateWeather, 400, KeyedWeatherFailure::http(400) },
        { WeatherSource::visualCrossing, 400, KeyedWeatherFailure::http(400) },
        { WeatherSource::visualCrossing, 401, KeyedWeatherFailure::badKey() },
        { WeatherSource::weatherAPI, 403, KeyedWeatherFailure::badKey() },
        { WeatherSource::pirateWeather, 429, KeyedWeatherFailure::quota() },
        { WeatherSource::weatherAPI, 204, KeyedWeatherFailure::http(204) },
        { WeatherSource::weatherAPI, 304, KeyedWeatherFailure::http(304) },
        { WeatherSource::visualCrossing, 500, KeyedWeatherFailure::http(500) },
    };
    // Valid JSON without a forecast. The failures expected below have to come from the status,
    // before the body matters.
    body = "{}";
    for (const auto& c : cases) {
        status = c.status;
        try {
            KeyedWeather::testKey(c.source, kKey, kSydney, session, now);
            // ADD_FAILURE records the miss without leaving the loop, so the remaining cases still
            // run.
            ADD_FAILURE() << "no failure for " << c.status;
        } catch (const KeyedWeatherFailure& failure) {
            EXPECT_EQ(failure, c.expected) << c.status;
            EXPECT_EQ(failure.errorDescription(), c.expected.what());
        }
    }
    EXPECT_STREQ(KeyedWeatherFailure::http(400).what(), "The forecast request failed (HTTP 400).");

    // Remembers how many requests have gone out. The calls that follow must fail before the
    // network is used: one names a source without a key, the other a key of five characters, and
    // both give the same sentence.
    const std::size_t sent = server.requests().size();
    expectSentence([&] { KeyedWeather::testKey(WeatherSource::metNorway, kKey, kSydney, session, now); },
        "Response changed or could not be read (keyed weather source).");
    expectSentence([&] { KeyedWeather::testKey(WeatherSource::weatherAPI, "short", kSydney, session, now); },
        "Response changed or could not be read (keyed weather source).");
    EXPECT_EQ(server.requests().size(), sent);

    // The supplemental cache's loader reads the key at call time.
    std::optional<std::string> saved;
    // The loader is given a clock, not a time, and stamps its forecast from it; the clock stands
    // at now.
    ManualClock clock(now);
    const auto load = KeyedWeather::loader(
        WeatherSource::pirateWeather, [&] { return saved; }, std::make_shared<BoundedHTTP>(server.clientOptions(hosts)),
        clock);
    // saved is still empty, so load fails without sending anything. The same load object succeeds
    // further down, once saved has a value, and need not be built again.
    expectSentence([&] { load(kSydney, {}); }, "No key saved.");
    EXPECT_EQ(server.requests().size(), sent);
    saved = kKey;
    status = 200;
    body = testData("pirateweather_nyc.json");
    EXPECT_EQ(load(kSydney, {}).fetchedAt, now);

    // A 200 with well-formed JSON can still fail: an empty list of hours is an error that names
    // the part of the answer, not a forecast with no points.
    body = R"({"hourly":{"data":[]}})";
    expectSentence([&] { KeyedWeather::testKey(WeatherSource::pirateWeather, kKey, kSydney, session, now); },
        "Response changed or could not be read (Pirate Weather hourly).");
}

namespace {

// A session whose every request fails with a message quoting the whole URL, key and all, as a
// network layer might.
class QuotingSession final : public BoundedHTTP {
public:
    // Overrides the call that testKey sends its request through, so no connection is attempted.
    HttpResponse data(const HttpRequest& request, const std::set<std::string>&, std::int64_t, std::stop_token) override
    {
        throw TransportError(TransportError::Kind::connection, "could not connect for " + request.url);
    }
};

} // namespace

// Neither the key as pasted nor its percent-encoded form survives in the error, for each source
// (the key sits in the query or in the path) and whatever the pasted key's white space, nor in the
// issue text the forecast step shows for it.
TEST(KeyedWeather, TransportErrorsNeverQuoteTheKey)
{
    QuotingSession session;
    const Date now = utc(2026, 2, 6, 21, 30);
    for (const WeatherSource source : KeyedWeather::sources()) {
        const std::string url = urlOf(source);
        // Makes sure that the encoded key really is in this source's URL. Without it, the search
        // for the key in the error text could pass for the wrong reason.
        ASSERT_NE(url.find("abcDEF012345%2D%5Fxy"), std::string::npos) << url;
        // Appended rather than concatenated: GCC 12 takes the moved temporary of a concatenation
        // for an out-of-bounds copy when this file shares a unity batch (a false alarm).
        std::string paddedKey = " ";
        // The URL holds the trimmed and encoded key. Code that removed the string exactly as
        // passed, with its space and line break, would find no match and leave the key in the
        // message.
        paddedKey += kKey;
        paddedKey += '\n';
        try {
            KeyedWeather::testKey(source, paddedKey, kSydney, session, now);
            ADD_FAILURE() << "no failure for " << rawValue(source);
        } catch (const TransportError& error) {
            const std::string text = error.what();
            EXPECT_EQ(error.kind(), TransportError::Kind::connection);
            // This prefix has no character that needs encoding, so it is common to the plain and
            // the encoded key and one search covers both.
            EXPECT_EQ(text.find("abcDEF012345"), std::string::npos) << text;
            EXPECT_NE(text.find(KeyedWeather::host(source)), std::string::npos) << text; // the rest stays
            // Has to be called inside the catch block, where current_exception still refers to the
            // error being handled.
            const std::string issue = WeatherIssueSentence::of(std::current_exception());
            EXPECT_EQ(issue, "The weather service could not be reached.");
        }
    }
}
