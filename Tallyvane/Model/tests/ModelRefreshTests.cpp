#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/JsonFields.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/StoredFile.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/ModelErrors.h"
#include "Tallyvane/Model/ModelRefreshLoop.h"
#include "Tallyvane/Model/ModelWindows.h"
#include "Tallyvane/Model/RefreshIntervals.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"

using namespace tallyvane;
using namespace tallyvane::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

class ModelRefreshTest : public ModelTestBench { };

std::optional<ModelReadings> storedReadings(const fs::path& file)
{
    return StoredFile::load<ModelReadings>(file, 4'000'000, Clock::system().now());
}

} // namespace

TEST(ModelWindows, TitlesAndDurationWords)
{
    const std::vector<std::pair<std::string, std::string>> titles { { "five_hour", "5 hours" },
        { "fiveHour", "5 hours" }, { "weekly", "7 days" }, { "seven_day", "7 days" },
        { "seven_day_oauth_apps", "Seven Day Oauth Apps" }, { "SEVEN_day", "Seven Day" },
        { "Five_Hour", "Five Hour" } };
    for (const auto& [period, title] : titles)
        EXPECT_EQ(ModelWindows::title(period), title) << period;
    const std::vector<std::pair<std::int64_t, std::string>> words { { 300, "5 hours" }, { 10'080, "1 week" },
        { 20'160, "2 week" }, { 60, "1 hour" }, { 90, "90 minutes" }, { 1, "1 minute" } };
    for (const auto& [minutes, text] : words)
        EXPECT_EQ(ModelWindows::durationWords(minutes), text) << minutes;

    const auto codex = ModelWindows::fromCodex(
        { { "codex", { { "primary", 42, 300, 1'700'010'000.0 }, { "secondary", 17, 10'080, std::nullopt } } } });
    ASSERT_EQ(codex.size(), 2u);
    EXPECT_EQ(codex[0], (UsageWindow { "codex \u00b7 5 hours", 42, dateFromUnixSeconds(1'700'010'000), std::nullopt }));
    EXPECT_EQ(codex[1].title, "codex \u00b7 1 week");
    const auto claude
        = ModelWindows::fromClaude({ { "five_hour", 3, "2026-12-12T20:00:00.250Z" }, { "x", 1, "soon" } });
    EXPECT_EQ(claude[0].reset, dateFromUnixSeconds(1'797'105'600.25));
    EXPECT_EQ(claude[0].resetText, "2026-12-12T20:00:00.250Z");
    EXPECT_FALSE(claude[1].reset);
    EXPECT_EQ(claude[1].resetText, "soon");
}

// A reply that is not JSON is told in the reader's words without the bytes it read (a parse error
// of nlohmann's own quotes them after "; last read") and journalled as a JSON error; any other
// foreign error stays a generic sentence.
TEST(ModelErrors, TheJsonReadersErrorIsToldWithoutTheReply)
{
    const auto thrown = [](auto parse) {
        try {
            parse();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    const std::vector<std::pair<std::exception_ptr, std::string>> cases {
        { thrown([] { (void)parseGuarded("{\"access_token\": \"sk-SECRET"); }),
            "parse error: not a JSON document within the nesting limit" },
        { std::make_exception_ptr(nlohmann::json::parse_error::create(
              101, 7, "syntax error while parsing value - invalid literal; last read: 'sk-secret'", nullptr)),
            "parse error at byte 7: syntax error while parsing value - invalid literal" },
        { thrown([] { [[maybe_unused]] const auto document = nlohmann::json::parse("{\"access_token\": sk-secret}"); }),
            "parse error at line 1, column 18: syntax error while parsing value - invalid literal" },
    };
    for (const auto& [error, expected] : cases) {
        ASSERT_TRUE(error);
        const std::string shown = ModelErrors::sentence(error);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(shown.find("sk-"), std::string::npos) << shown;
        EXPECT_EQ(ModelErrors::journalError(error).domain, "JSON");
    }
    EXPECT_EQ(ModelErrors::sentence(std::make_exception_ptr(std::runtime_error("/home/a/.codex/auth.json: denied"))),
        "The request failed.");
}

TEST(ModelRefreshWaits, BackOffCapAndFloor)
{
    struct Case {
        std::int64_t interval;
        std::string kind;
        int failures;
        std::int64_t expected;
    };
    const std::vector<Case> cases {
        { 180, "codex", 0, 180 },
        { 180, "codex", 1, 360 },
        { 180, "codex", 2, 720 },
        { 180, "codex", 3, 1'440 },
        { 180, "codex", 9, 1'440 },
        { 180, "claude.a1", 0, 300 },
        { 180, "claude.a1", 2, 1'200 },
        { 180, "claude.a1", 3, 1'800 },
        { 60, "claude.a1", 0, 300 },
        { 60, "gemini", 0, 60 },
        { 1'000, "claude", 1, 1'800 },
        { 2'000, "codex", 0, 1'800 },
        // A stored interval far beyond the cap, doubled by failures, still waits the cap.
        { std::numeric_limits<std::int64_t>::max(), "codex", 3, 1'800 },
        { std::numeric_limits<std::int64_t>::max(), "claude.a1", 1, 1'800 },
        { std::numeric_limits<std::int64_t>::min(), "codex", 0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelRefreshWaits::seconds(c.interval, c.kind, c.failures, 0), c.expected) << c.kind << c.failures;
        EXPECT_EQ(ModelRefreshWaits::seconds(c.interval, c.kind, c.failures, 15), c.expected + 15);
    }
}

// The interval the views and loops use is bounded whatever is stored: a minute at least, a day at
// most.
TEST(ModelRefreshWaits, StoredIntervalIsBoundedWhereUsed)
{
    for (const auto& [stored, used] :
        std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 60 }, { -5, 60 }, { 180, 180 }, { 7'200, 7'200 },
            { 86'400, 86'400 }, { 86'401, 86'400 }, { std::numeric_limits<std::int64_t>::max(), 86'400 } }) {
        AppSettings settings;
        settings.modelIntervalSeconds = stored;
        EXPECT_EQ(RefreshIntervals::models(settings).count(), used) << stored;
    }
}

// Codex end to end: detected at launch, read from the usage endpoint over TLS, the daily activity
// from the fake app server, then the waits of a success and of failures in a row.
TEST_F(ModelRefreshTest, CodexPassesJournalSaveAndBackOff)
{
    signInCodex();
    auto& appModel = build();
    appModel.start();
    ASSERT_TRUE(awaitRefreshes("codex", 2));
    EXPECT_EQ(refreshes("codex"), (Strings { "refreshStarted launch", "refreshSucceeded launch" }));
    EXPECT_EQ(appModel.state().connected, (std::set<std::string> { "codex" }));
    EXPECT_EQ(defaults->texts("connectedAccounts"), (Strings { "codex" }));
    const auto reading = appModel.state().modelReadings.at("codex");
    ASSERT_EQ(reading.windows.size(), 2u);
    EXPECT_EQ(reading.windows[0].title, "codex \u00b7 5 hours");
    EXPECT_EQ(reading.windows[1],
        (UsageWindow { "codex \u00b7 1 week", 17, dateFromUnixSeconds(1'700'500'000), std::nullopt }));
    EXPECT_TRUE(reading.confirmed);
    EXPECT_EQ(reading.observed, clock.now());
    EXPECT_EQ(appModel.state().modelMessages.at("codex"), "Updated automatically");
    EXPECT_TRUE(appModel.state().modelBusy.empty());
    EXPECT_EQ(storedReadings(cache() / "models.json"), appModel.state().modelReadings);
    const auto success = journalLines().back();
    EXPECT_EQ(success["windows"], 2);
    EXPECT_EQ(success["confirmed"], true);

    // The daily activity: fetched once through the app server, which is stopped afterwards.
    ASSERT_TRUE(pumpUntil([&] { return appModel.state().accountAnalysis.codexActivity.has_value(); }));
    ASSERT_TRUE(pumpUntilSeen([&] { return !appModel.codex()->pid(); }));
    const auto analysis
        = StoredFile::load<ModelAccountAnalysis>(cache() / "model-analysis.json", 4'000'000, Clock::system().now());
    ASSERT_TRUE(analysis && analysis->codexActivity);
    EXPECT_EQ(analysis->codexActivity->days->size(), 1u);

    // 180 s later the next pass, as "timer"; nothing a second earlier.
    clock.advance(Seconds(179));
    drainEvents();
    EXPECT_EQ(refreshes("codex").size(), 2u);
    clock.advance(Seconds(1));
    ASSERT_TRUE(awaitRefreshes("codex", 4));
    EXPECT_EQ(refreshes("codex")[2], "refreshStarted timer");
    const auto timerReading = appModel.state().modelReadings.at("codex");
    EXPECT_EQ(timerReading.readAt, clock.now());

    // Failures in a row (no session logs to fall back to): 360, 720, 1,440, 1,440 s.
    serveCodexUsage(500);
    clock.advance(Seconds(180));
    ASSERT_TRUE(awaitRefreshes("codex", 6));
    EXPECT_EQ(refreshes("codex")[5], "refreshFailed timer");
    EXPECT_EQ(appModel.state().modelMessages.at("codex"), "ChatGPT usage request failed (HTTP 500).");
    EXPECT_EQ(appModel.state().modelReadings.at("codex"), timerReading) << "a failure keeps the reading";
    std::size_t lines = 6;
    for (const int wait : { 360, 720, 1'440, 1'440 }) {
        clock.advance(Seconds(wait - 1));
        drainEvents();
        EXPECT_EQ(refreshes("codex").size(), lines) << wait;
        clock.advance(Seconds(1));
        lines += 2;
        ASSERT_TRUE(awaitRefreshes("codex", lines)) << wait;
    }
    // A success resets the wait to the interval.
    serveCodexUsage(200);
    clock.advance(Seconds(1'440));
    lines += 2;
    ASSERT_TRUE(awaitRefreshes("codex", lines));
    EXPECT_EQ(refreshes("codex").back(), "refreshSucceeded timer");
    clock.advance(Seconds(180));
    ASSERT_TRUE(awaitRefreshes("codex", lines + 2));
}

// Every trigger a pass can carry, each journalled with the first pass of its task.
TEST_F(ModelRefreshTest, EveryTriggerIsJournalled)
{
    signInCodex();
    auto& appModel = build();
    appModel.start();
    ASSERT_TRUE(awaitRefreshes("codex", 2));
    appModel.refreshModel("codex");
    ASSERT_TRUE(awaitRefreshes("codex", 4));
    emit sleep.willSleep();
    emit sleep.didWake();
    ASSERT_TRUE(awaitRefreshes("codex", 6));
    appModel.handleCodexNotification("account/login/completed", R"({"success":true})");
    ASSERT_TRUE(awaitRefreshes("codex", 8));
    clock.advance(Seconds(195));
    ASSERT_TRUE(awaitRefreshes("codex", 10));
    const Strings started { "refreshStarted launch", "refreshStarted manual", "refreshStarted wake",
        "refreshStarted signIn", "refreshStarted timer" };
    Strings seen;
    for (const auto& line : refreshes("codex"))
        if (line.starts_with("refreshStarted"))
            seen.push_back(line);
    EXPECT_EQ(seen, started);

    // Installing the status line connects Claude and starts its task as "detected"; without a
    // snapshot yet the pass fails with the waiting sentence.
    saveEnvironment("CLAUDE_CONFIG_DIR", (root() / "claude-config").string());
    appModel.setClaudeStatusLine(true);
    ASSERT_TRUE(awaitRefreshes("claude", 2));
    EXPECT_EQ(refreshes("claude"), (Strings { "refreshStarted detected", "refreshFailed detected" }));
    EXPECT_EQ(
        appModel.state().modelMessages.at("claude"), "Waiting for Claude Code. Its next reply will update the meter.");
    EXPECT_TRUE(fs::exists(cache() / "claude-quota-schema.json"));
}

// A restart while the endpoint still answers the old task: only the new task's reading counts.
TEST_F(ModelRefreshTest, ARestartMidReadDropsTheOldResult)
{
    signInCodex();
    codexGate.close();
    auto& appModel = build();
    appModel.start();
    ASSERT_TRUE(pumpUntilSeen([&] { return codexGate.waiting() == 1; }));
    serveCodexUsage(500); // what the old read will get, were it applied
    appModel.refreshModel("codex");
    ASSERT_TRUE(pumpUntilSeen([&] { return codexGate.waiting() == 2; }));
    codexGate.open();
    ASSERT_TRUE(awaitRefreshes("codex", 3));
    drainEvents();
    EXPECT_EQ(
        refreshes("codex"), (Strings { "refreshStarted launch", "refreshStarted manual", "refreshFailed manual" }));
    EXPECT_FALSE(appModel.state().modelReadings.contains("codex"));
}

TEST_F(ModelRefreshTest, ClaudeLiveCheckThenSnapshotAndOwnSessionOrder)
{
    fake_tools::writeText(home / ".claude/.credentials.json",
        R"({"claudeAiOauth":{"accessToken":"sk-ant-secret","scopes":["user:profile"]}})");
    defaults->set("claude.liveCheck", { true });
    auto& appModel = build();
    appModel.start();
    ASSERT_TRUE(awaitRefreshes("claude", 2));
    EXPECT_EQ(refreshes("claude")[1], "refreshSucceeded launch");
    auto reading = appModel.state().modelReadings.at("claude");
    EXPECT_TRUE(reading.confirmed);
    ASSERT_EQ(reading.windows.size(), 2u);
    EXPECT_EQ(reading.windows[0].resetText, "2026-12-12T20:00:00.5+00:00");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-ant-secret");
    // The next pass 180 s later does not ask again within 300 s; without snapshot or own session
    // the sentence says what to set up.
    const auto asked = server.requests().size();
    clock.advance(Seconds(180));
    ASSERT_TRUE(awaitRefreshes("claude", 4));
    EXPECT_EQ(server.requests().size(), asked);
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Choose a Claude source in Settings \u2192 Accounts.");
    EXPECT_EQ(appModel.state().modelReadings.at("claude"), reading);
}

// The Claude and ChatGPT usage endpoints give up after 20 s of silence and 60 s in all, through the
// same loopback transport the bench gives every provider client.
TEST_F(ModelRefreshTest, UsageEndpointsGiveUpAfterTwentySilentSeconds)
{
    auto& appModel = build();
    const auto transport = server.clientOptions(kProviderHosts);
    for (const auto* http : { appModel.claudeHTTP().get(), appModel.chatGPTHTTP().get() }) {
        ASSERT_NE(http, nullptr);
        EXPECT_EQ(http->options().requestTimeout, std::chrono::seconds(20));
        EXPECT_EQ(http->options().resourceTimeout, std::chrono::seconds(60));
        EXPECT_EQ(http->options().caFile, transport.caFile);
        EXPECT_EQ(http->options().connectTo, transport.connectTo);
    }
}

TEST_F(ModelRefreshTest, GeminiReadsTheStoredSessionAndWritesRotatedCookiesBack)
{
    serveGemini({ "__Secure-1PSIDTS=rotated; Domain=.google.com; Path=/; Secure; HttpOnly" });
    GeminiSessionStore(keyring).replaceAll({ { "__Secure-1PSID", "sid", ".google.com", "/", true, std::nullopt },
        { "__Secure-1PSIDTS", "old", ".google.com", "/", true, std::nullopt } });
    defaults->set("provider.gemini.enabled", { true });
    defaults->set("connectedAccounts", { DefaultsValue::Array { { std::string("gemini") } } });
    auto& appModel = build();
    appModel.start();
    ASSERT_TRUE(awaitRefreshes("gemini", 2));
    EXPECT_EQ(refreshes("gemini")[1], "refreshSucceeded launch");
    const auto& reading = appModel.state().modelReadings.at("gemini");
    ASSERT_EQ(reading.windows.size(), 2u);
    EXPECT_EQ(reading.windows[0].title, "5 hours");
    EXPECT_EQ(reading.windows[1].title, "7 days");
    const auto cookies = GeminiSessionStore(keyring).cookies();
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[1].value, "rotated");
    const auto request = server.requests().front();
    EXPECT_EQ(request.header("Cookie"), "__Secure-1PSID=sid; __Secure-1PSIDTS=old");
}

// What was written is what the next start shows.
TEST_F(ModelRefreshTest, SavedReadingsAndAnalysisAreReloaded)
{
    signInCodex();
    {
        auto& first = build();
        first.start();
        ASSERT_TRUE(awaitRefreshes("codex", 2));
        ASSERT_TRUE(pumpUntil([&] { return first.state().accountAnalysis.codexActivity.has_value(); }));
        first.terminate();
    }
    const auto readings = model->state().modelReadings;
    const auto activity = model->state().accountAnalysis.codexActivity;
    model.reset();
    journal.reset();
    journal = std::make_unique<RuntimeJournal>(cache(), clock, SystemLog {});
    AppModel second(AppModelServices { .defaults = *defaults,
        .journal = *journal,
        .events = events,
        .clock = clock,
        .loopClock = clock,
        .keys = keyring });
    EXPECT_EQ(second.state().modelReadings, readings);
    EXPECT_EQ(second.state().accountAnalysis.codexActivity, activity);
}
