/*
 * Drives RemoteSwitches::fetch against a loopback HTTPS server that answers for kHost, then checks
 * what record() leaves in a defaults file. A test first gives the server its answer, then fetches,
 * then looks at both the check and the requests the server saw, which tells a refused address from
 * a refused reply. The record tests need no server: they pass their own time to record() and
 * isDue(), so nothing waits.
 */
#include <gtest/gtest.h>

#include <string>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Model/RemoteSwitches.h"

namespace tallyvane {
namespace {

constexpr const char* kHost = "config.example.org";
const std::string kURL = std::string("https://") + kHost + "/switches.json";

// `{"appleWeather":false}` padded with blanks to exactly `size` bytes.
std::string documentOf(std::size_t size)
{
    // The text without its closing brace is 21 bytes, so for 16,383 the padding is 16,361 blanks
    // and the brace completes the count. A size under 22 would wrap the unsigned subtraction.
    std::string document = R"({"appleWeather":false)";
    document.append(size - document.size() - 1, ' ');
    return document + "}";
}

class RemoteSwitchesTest : public ::testing::Test {
protected:
    // Builds a new client for each call, so no client state passes from one check to the next.
    RemoteSwitches::Check fetch(const std::string& url = kURL)
    {
        BoundedHTTP http(server.clientOptions({ kHost }));
        return RemoteSwitches::fetch(http, url);
    }
    // Must run before fetch(). The handler owns the body, so it can answer more than once, and the
    // content type is deliberately not JSON: a check that succeeds here did not depend on it.
    void serve(std::string body, int status = 200)
    {
        server.get("/switches.json", [body = std::move(body), status](const httplib::Request&, httplib::Response& r) {
            r.status = status;
            r.set_content(body, "application/octet-stream");
        });
    }

    LoopbackHttpsServer server { { kHost } };
};

TEST_F(RemoteSwitchesTest, TheDocumentMayBeOneByteShorterThan16KiB)
{
    // 16 KiB is 16,384 bytes, so this is the largest document that passes.
    serve(documentOf(16'383));
    const auto check = fetch();
    EXPECT_TRUE(check.succeeded);
    EXPECT_EQ(check.appleWeather, false);
}

TEST_F(RemoteSwitchesTest, A16KiBDocumentFails)
{
    // Still well-formed JSON with the same switch, so only its size can make the check fail.
    serve(documentOf(16'384));
    EXPECT_FALSE(fetch().succeeded);
    // The one request shows that the server was reached and that the failed check was not
    // repeated.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(RemoteSwitchesTest, ARedirectIsNotFollowed)
{
    server.get(
        "/switches.json", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/moved.json", 302); });
    // The target holds a valid document, so a client that followed the redirect would report
    // success and the test would notice.
    server.get("/moved.json", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(R"({"appleWeather":false})", "application/json");
    });
    EXPECT_FALSE(fetch().succeeded);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/switches.json");
}

TEST_F(RemoteSwitchesTest, OnlyHttpsAddressesWithAHostAndNoUserAreAsked)
{
    serve(R"({"appleWeather":false})");
    const std::string host = kHost;
    // In order: no TLS, an empty host, a user before the host, and another scheme.
    const std::vector<std::string> refused { "http://" + host + "/switches.json", "https:///switches.json",
        "https://user@" + host + "/switches.json", "ftp://" + host + "/x" };
    for (const auto& url : refused) {
        EXPECT_FALSE(RemoteSwitches::validURL(url)) << url;
        EXPECT_FALSE(fetch(url).succeeded) << url;
    }
    // The server has a good answer ready, so an empty request list shows these addresses were
    // turned down before anything was sent.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(RemoteSwitches::validURL(kURL), kURL);
}

TEST_F(RemoteSwitchesTest, AnythingButAnObjectWithStatus200IsAFailedCheck)
{
    // An object without a boolean under the key still counts as a successful check, but carries no
    // value. Another status fails even with a good body, 204 included.
    const struct {
        const char* body;
        int status;
        bool succeeded;
        std::optional<bool> appleWeather;
    } cases[] = {
        { R"({"appleWeather":true})", 200, true, true },
        { R"({"appleWeather":"no"})", 200, true, std::nullopt },
        { R"({})", 200, true, std::nullopt },
        { R"([false])", 200, false, std::nullopt },
        { R"({"appleWeather":)", 200, false, std::nullopt },
        { R"({"appleWeather":false})", 500, false, std::nullopt },
        { R"({"appleWeather":false})", 204, false, std::nullopt },
    };
    for (const auto& c : cases) {
        // A server for each case keeps one answer from standing in for another. It ends before `c`
        // does, which its handler holds by reference.
        LoopbackHttpsServer one({ kHost });
        one.get("/switches.json", [&](const httplib::Request&, httplib::Response& r) {
            r.status = c.status;
            r.set_content(c.body, "application/json");
        });
        BoundedHTTP http(one.clientOptions({ kHost }));
        const auto check = RemoteSwitches::fetch(http, kURL);
        EXPECT_EQ(check.succeeded, c.succeeded) << c.body << " " << c.status;
        EXPECT_EQ(check.appleWeather, c.appleWeather) << c.body << " " << c.status;
    }
}

class RemoteSwitchesRecordTest : public TemporaryHome { };

TEST_F(RemoteSwitchesRecordTest, ASuccessWaitsADayAFailureAnHour)
{
    DefaultsStore defaults(root() / "config" / "defaults.json");
    const Date now = dateFromUnixSeconds(1'700'000'000);
    // With nothing stored yet, a check is due and the switch counts as on.
    EXPECT_TRUE(RemoteSwitches::isDue(defaults, now));
    EXPECT_TRUE(RemoteSwitches::appleWeatherEnabled(defaults));

    RemoteSwitches::record(defaults, { .succeeded = true, .appleWeather = false }, now);
    EXPECT_FALSE(RemoteSwitches::appleWeatherEnabled(defaults));
    EXPECT_FALSE(RemoteSwitches::isDue(defaults, now + Seconds(86'399)));
    // The day is inclusive: 86,399 seconds is too early, 86,400 is due.
    EXPECT_TRUE(RemoteSwitches::isDue(defaults, now + Seconds(86'400)));
    // A stored time in the future (a clock set back) makes a check due.
    EXPECT_TRUE(RemoteSwitches::isDue(defaults, now - Seconds(1)));

    // An empty check is a failure without a value. It is recorded at the same time as the success,
    // so the shorter wait below shows that the last result decides the interval.
    RemoteSwitches::record(defaults, {}, now);
    EXPECT_FALSE(RemoteSwitches::appleWeatherEnabled(defaults)); // a failure keeps the switch
    EXPECT_FALSE(RemoteSwitches::isDue(defaults, now + Seconds(3'599)));
    EXPECT_TRUE(RemoteSwitches::isDue(defaults, now + Seconds(3'600)));
}

} // namespace
} // namespace tallyvane
