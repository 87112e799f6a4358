#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "ModelsCore/ClaudeUsage.h"
#include "ModelsCore/ModelsServiceConfiguration.h"
#include "ModelsCore/tests/FakeTools.h"

using namespace tallyvane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const Date kNow = dateFromUnixSeconds(1'797'000'000);

class ClaudeUsageTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        home = root() / "home";
        configuration.claudeAPIHost = "claude-api.example";
        server.get("/api/oauth/usage", [this](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            if (!retryAfter.empty())
                response.set_header("Retry-After", retryAfter);
            response.set_content(body, "application/json");
        });
    }
    void credentials(json oauth)
    {
        fake_tools::writeText(home / ".claude/.credentials.json", json { { "claudeAiOauth", oauth } }.dump());
    }
    std::string outcome()
    {
        try {
            return json(ClaudeUsage::fetch(http, configuration, kNow, home)).dump();
        } catch (const ClaudeUsage::Failure& error) {
            return error.what();
        }
    }

    fs::path home;
    ModelsServiceConfiguration configuration;
    LoopbackHttpsServer server { { "claude-api.example" } };
    BoundedHTTP http { server.clientOptions({ "claude-api.example" }) };
    int status = 200;
    std::string retryAfter;
    std::string body = R"({"five_hour":{"utilization":42,"resets_at":"2026-12-12T20:00:00.5+00:00"},
        "seven_day":{"utilization":17,"resets_at":1797426771000},"seven_day_opus":null,"extra_usage":{"utilization":1}})";
};

const std::string kExpired = "Claude Code's sign-in has expired. Use Claude Code once and it will renew.";
const std::string kScope
    = "This Claude Code sign-in can't read usage. Sign in to Claude Code again with your Claude account.";
const std::string kNotSignedIn = "Sign in to Claude Code to use the live check.";

} // namespace

TEST_F(ClaudeUsageTest, FetchSendsTheTokenAndReadsTheWindows)
{
    credentials({ { "accessToken", "sk-ant-oat" }, { "expiresAt", 1797000001000 }, { "scopes", { "user:profile" } } });
    EXPECT_EQ(outcome(),
        R"([{"period":"five_hour","resetText":"2026-12-12T20:00:00.5+00:00","usedPercent":42.0},)"
        R"({"period":"seven_day","resetText":"2026-12-16T13:12:51Z","usedPercent":17.0}])");
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-ant-oat");
    EXPECT_EQ(request.header("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_EQ(request.header("User-Agent"), "Tallyvane");
}

TEST_F(ClaudeUsageTest, TokensThatCannotWorkAreRefusedBeforeSending)
{
    const struct {
        json oauth;
        std::string expected;
    } cases[] = {
        { { { "accessToken", "t" }, { "expiresAt", 1797000000 } }, kExpired },
        { { { "accessToken", "t" }, { "expiresAt", 1797000000000 } }, kExpired },
        { { { "accessToken", "t" }, { "scopes", { "user:inference" } } }, kScope },
        { { { "accessToken", "" } }, kNotSignedIn },
        { { { "token", "t" } }, kNotSignedIn },
    };
    for (const auto& c : cases) {
        credentials(c.oauth);
        EXPECT_EQ(outcome(), c.expected) << c.oauth.dump();
    }
    fs::remove(home / ".claude/.credentials.json");
    EXPECT_EQ(outcome(), kNotSignedIn);
    EXPECT_TRUE(server.requests().empty());

    // No expiry, no scopes, or scopes that are not all texts: the request is sent.
    for (const auto& oauth : { json { { "accessToken", "t" } }, json { { "accessToken", "t" }, { "scopes", { 1 } } },
             json { { "accessToken", "t" }, { "expiresAt", true } } }) {
        credentials(oauth);
        EXPECT_NE(outcome().find("five_hour"), std::string::npos) << oauth.dump();
    }
}

TEST_F(ClaudeUsageTest, StatusesMapToFailures)
{
    credentials({ { "accessToken", "t" } });
    const struct {
        int status;
        std::string retryAfter;
        std::string expected;
        std::optional<Date> retryAt;
    } cases[] = {
        { 401, "", kExpired, std::nullopt },
        { 403, "", kScope, std::nullopt },
        { 204, "", "Claude usage request failed (HTTP 204).", std::nullopt },
        { 500, "", "Claude usage request failed (HTTP 500).", std::nullopt },
        { 302, "", "Claude usage request failed (HTTP 302).", std::nullopt },
        { 429, "120", "Anthropic asked Tallyvane to slow down. It will try again later.", kNow + Seconds(120) },
        { 429, "1.5", "", kNow + Seconds(1.5) },
        { 429, "+2e1", "", kNow + Seconds(20) },
        { 429, "Wed, 21 Oct 2026 07:28:00 GMT", "", std::nullopt },
        { 429, "inf", "", std::nullopt },
        { 429, "0x10", "", std::nullopt },
        { 429, "", "", std::nullopt },
    };
    for (const auto& c : cases) {
        status = c.status;
        retryAfter = c.retryAfter;
        try {
            ClaudeUsage::fetch(http, configuration, kNow, home);
            ADD_FAILURE() << c.status;
        } catch (const ClaudeUsage::Failure& error) {
            if (!c.expected.empty()) {
                EXPECT_EQ(error.what(), c.expected) << c.status;
            }
            EXPECT_EQ(error.retryAt(), c.retryAt) << c.status << " " << c.retryAfter;
        }
    }
}

TEST(ClaudeUsageParse, NeedsAFiveHourOrSevenDayWindow)
{
    const auto parse = [](const std::string& text) {
        try {
            return json(ClaudeUsage::parseUsage(text)).dump();
        } catch (const ClaudeUsage::Failure& error) {
            return std::string(error.what());
        } catch (const json::exception&) {
            return std::string("(JSON error)");
        }
    };
    const std::string malformed = "Claude returned usage in an unexpected format.";
    EXPECT_EQ(parse(R"({"seven_day_opus":{"utilization":5}})"), malformed);
    EXPECT_EQ(parse(R"({"five_hour":{"utilization":101},"seven_day_sonnet":{"utilization":5}})"), malformed);
    EXPECT_EQ(parse("[]"), malformed);
    EXPECT_EQ(parse("{"), "(JSON error)");
    EXPECT_EQ(parse(R"({"seven_day":{"utilization":1,"resets_at":""},"five_hour":{"utilization":true},
        "seven_day_opus":{"utilization":null},"seven_day_sonnet":{"utilization":100,"resets_at":1797000000.9}})"),
        R"([{"period":"seven_day","usedPercent":1.0},)"
        R"({"period":"seven_day_sonnet","resetText":"2026-12-11T14:40:00Z","usedPercent":100.0}])");
}

TEST(ClaudeUsageResetText, SecondsAndMillisecondsGiveTheSameText)
{
    const json seconds = 1797426771;
    const json milliseconds = 1797426771000.0;
    EXPECT_EQ(ClaudeUsage::resetText(&seconds), "2026-12-16T13:12:51Z");
    EXPECT_EQ(ClaudeUsage::resetText(&milliseconds), "2026-12-16T13:12:51Z");
    // Far years keep every digit; beyond the calendar text's reach there is no text.
    const json far = -1e13;
    EXPECT_EQ(ClaudeUsage::resetText(&far), "-314918-08-13T06:13:20Z");
    const json farther = -1e13 - 1;
    EXPECT_FALSE(ClaudeUsage::resetText(&farther));
    for (const auto& nothing : { json(""), json(true), json(nullptr), json::object(), json::array() })
        EXPECT_FALSE(ClaudeUsage::resetText(&nothing)) << nothing.dump();
    EXPECT_FALSE(ClaudeUsage::resetText(nullptr));
}

namespace {

class ClaudeStatusLineTest : public TemporaryHome {
protected:
    void snapshot(const std::string& text, double ageSeconds = 0)
    {
        const auto file = AppFiles::folder("models/claude-status") / "latest.json";
        fake_tools::writeText(file, text);
        if (ageSeconds > 0) {
            const auto time = ::time(nullptr) - time_t(ageSeconds);
            const utimbuf times { time, time };
            ::utime(file.c_str(), &times);
        }
    }
    static std::string windowsOf(const std::string& limits)
    {
        return json { { "rate_limits", json::parse(limits) } }.dump();
    }
    std::string read()
    {
        const auto found = ClaudeUsage::statusLineReading();
        return found ? json(found->first).dump() : "(nothing)";
    }
};

} // namespace

TEST_F(ClaudeStatusLineTest, ReadsTheSnapshotOfARealStatusLine)
{
    EXPECT_EQ(read(), "(nothing)");
    snapshot(fake_tools::readText(fs::path(TALLYVANE_TEST_DATA) / "claude-statusline/statusline_oauth_2.json"), 3600);
    const auto found = ClaudeUsage::statusLineReading();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first,
        (std::vector<ClaudeWindow> {
            { "five_hour", 42, "2026-12-12T16:12:51Z" }, { "seven_day", 17, "2026-12-16T13:12:51Z" } }));
    // No age limit: an hour-old snapshot comes back with its time.
    EXPECT_NEAR(unixSeconds(found->second), double(::time(nullptr) - 3600), 5);

    snapshot(fake_tools::readText(fs::path(TALLYVANE_TEST_DATA) / "claude-statusline/statusline_apikey_2.json"));
    EXPECT_EQ(read(), "(nothing)");
}

TEST_F(ClaudeStatusLineTest, UsedPercentageDecidesWhenPresent)
{
    const struct {
        const char* limits;
        std::string expected;
    } cases[] = {
        { R"({"seven_day":{"used_percentage":42,"utilization":7}})", R"([{"period":"seven_day","usedPercent":42.0}])" },
        { R"({"five_hour":{"utilization":7,"resets_at":"soon"}})",
            R"([{"period":"five_hour","resetText":"soon","usedPercent":7.0}])" },
        { R"({"five_hour":{"used_percentage":"42","utilization":7}})", "(nothing)" },
        { R"({"five_hour":{"used_percentage":null,"utilization":7}})", "(nothing)" },
        { R"({"five_hour":{"used_percentage":100}})", R"([{"period":"five_hour","usedPercent":100.0}])" },
        { R"({"five_hour":{"used_percentage":100.5},"seven_day":{"used_percentage":-1}})", "(nothing)" },
        { "{}", "(nothing)" },
    };
    for (const auto& c : cases) {
        snapshot(windowsOf(c.limits));
        EXPECT_EQ(read(), c.expected) << c.limits;
    }
    snapshot("not json");
    EXPECT_EQ(read(), "(nothing)");
}
