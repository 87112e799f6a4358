/*
 * Drives the app model through connecting, signing in to and disconnecting provider accounts, and
 * checks what the user would be told. A model case prepares its files, preferences or environment,
 * calls the model and reads the result from state(): modelMessages for the sentence, modelBusy for
 * a sign-in under way, connected for the accounts. Effects set inside a call are checked right
 * after it, while tool output and refreshes are waited for with pumpUntil or awaitRefreshes. A
 * finished refresh pass leaves two entries in refreshes(kind), the first naming its reason, so a
 * second pass begins at index 2.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "ModelsCore/ClaudeAccounts.h"
#include "ModelsCore/ClaudeStatusLine.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Model/SignInPages.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"

using namespace tallyvane;
using namespace tallyvane::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

class ModelAccountsTest : public ModelTestBench {
protected:
    // Scripts the fake tool for the app's own Claude session; a further account has its script in
    // its own config folder instead. A test may call this again between two sign-ins to give the
    // next run another script.
    void claudeScenario(const json& scenario) const
    {
        const auto folder = AppFiles::folder("models/claude");
        fake_tools::writeText(folder / "scenario.json", scenario.dump());
    }
};

// Has to stay an https page on claude.ai: the fake tool prints it, and the tests expect the
// browser to receive exactly this string.
const std::string kSignInPage = "https://claude.ai/oauth/authorize?code=true&state=abc";

} // namespace

TEST(SignInPages, OnlyHttpsPagesOnTheListedHostsAreOpened)
{
    const std::set<std::string> hosts { "claude.ai" };
    for (const auto& [url, allowed] :
        std::vector<std::pair<std::string, bool>> { { kSignInPage, true }, { "http://claude.ai/oauth", false },
            { "https://claude.ai.evil.example/x", false }, { "https://evil.example/https://claude.ai/", false },
            { "file:///etc/passwd", false }, { "https://user@claude.ai/x", false }, { "HTTPS://claude.ai/x", false },
            { "javascript:alert(1)", false }, { " https://claude.ai/x", false }, { "https://sub.claude.ai/x", false } })
        EXPECT_EQ(SignInPages::allowed(url, hosts), allowed) << url;
}

TEST_F(ModelAccountsTest, ConnectingSaysWhatIsMissing)
{
    auto& appModel = build();
    appModel.start();
    appModel.connectProvider("codex");
    EXPECT_EQ(appModel.state().modelMessages.at("codex"),
        "Sign in to Codex (in the Codex CLI) and Tallyvane will use that sign-in.");
    // Without the Codex CLI there is nothing to sign in with: the check says it was not found.
    const std::string searchPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Both the PATH and the home folder's bin must lose the tool, or the check could still find a
    // codex and answer with the sign-in sentence again.
    saveEnvironment("PATH", (root() / "empty-bin").string());
    fs::remove(home / ".local/bin/codex");
    appModel.connectProvider("codex");
    EXPECT_EQ(appModel.state().modelMessages.at("codex"),
        "Codex wasn't found on this computer. Install the Codex CLI, then try again.");
    // The search path was copied into a string beforehand because the pointer getenv returns need
    // not survive a change of the environment.
    saveEnvironment("PATH", searchPath);
    appModel.connectProvider("claude");
    EXPECT_EQ(
        appModel.state().modelMessages.at("claude"), "Set up the Claude Code status line or turn on Live check below.");
    appModel.connectProvider("gemini");
    EXPECT_EQ(appModel.state().modelMessages.at("gemini"),
        "Enable Gemini in Settings \u2192 Models \u2192 Providers to connect.");
    // A refused attempt leaves only its sentence behind: no task was started for codex and no
    // account counts as connected.
    EXPECT_FALSE(appModel.modelTasks().contains("codex"));
    EXPECT_TRUE(appModel.state().connected.empty());

    int windows = 0;
    // Counts requests for the sign-in window. The attempt above was refused because the provider
    // was off; with it enabled, the same call asks for the window exactly once, before it returns.
    appModel.onGeminiSignIn = [&] { ++windows; };
    appModel.setProviderEnabled("gemini", true);
    appModel.connectProvider("gemini");
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(appModel.state().modelMessages.at("gemini"), "Complete sign-in\u2026");

    // Found once signed in: connected, and read at once as "manual".
    signInCodex();
    // The account counts as connected as soon as the call returns; only the reading has to be
    // waited for.
    appModel.connectProvider("codex");
    EXPECT_EQ(appModel.state().connected, (std::set<std::string> { "codex" }));
    ASSERT_TRUE(awaitRefreshes("codex", 2));
    EXPECT_EQ(refreshes("codex")[0], "refreshStarted manual");

    // Settings are changed as a copy and handed back whole. With collection off, the same claude
    // request that was answered with set-up advice above now names the collection switch instead.
    auto settings = appModel.state().settings;
    settings.models.collect = false;
    appModel.setSettings(settings);
    appModel.connectProvider("claude");
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Turn on Models collection to connect an account.");
}

TEST_F(ModelAccountsTest, ConnectedAccountsAreStoredSortedAndSwitchesReconcile)
{
    signInCodex();
    auto& appModel = build();
    // Added out of order on purpose. The stored list is in plain text order, where "claude" comes
    // before "claude.1a2b3c4d" because it is a prefix of it.
    appModel.setConnected("gemini", true);
    appModel.setConnected("codex", true);
    appModel.setConnected("claude.1a2b3c4d", true);
    appModel.setConnected("claude", true);
    appModel.saveConnectedAccounts();
    EXPECT_EQ(defaults->texts("connectedAccounts"), (Strings { "claude", "claude.1a2b3c4d", "codex", "gemini" }));

    appModel.start();
    ASSERT_TRUE(awaitRefreshes("codex", 2));
    appModel.setProviderEnabled("codex", false);
    EXPECT_FALSE(appModel.modelTasks().contains("codex"));
    // Applying the preferences again must not bring back the task of a provider that is switched
    // off.
    appModel.applyPreferences();
    EXPECT_FALSE(appModel.modelTasks().contains("codex"));
    appModel.setProviderEnabled("codex", true);
    // Entries 0 and 1 belong to the pass made at start, so the pass caused by the switch is
    // entries 2 and 3, and its reason stands at index 2.
    ASSERT_TRUE(awaitRefreshes("codex", 4));
    EXPECT_EQ(refreshes("codex")[2], "refreshStarted settings");
}

// The own Claude Code session: the tool prints the sign-in page (twice, and a foreign page); only
// the allowed page reaches the browser, once; the foreign one is shown as text, never opened.
TEST_F(ModelAccountsTest, OwnClaudeSignInOpensTheAllowedPageOnceAndStartsTheTask)
{
    // The login prints the same page twice, so opening it once proves that repeats are dropped.
    // The status answer then confirms the sign-in. The usage script holds no answers, which is why
    // the test waits only for the first refresh entry. The foreign page is reported by direct
    // calls further down.
    claudeScenario({ { "login",
                         { { "stdout", { "Visit " + kSignInPage + " to sign in\n", "Again: " + kSignInPage + "\n" } },
                             { "pause", 0.05 } } },
        { "status", { { "stdout", { R"({"loggedIn": true})" } } } }, { "usage", { { "answers", json::array() } } } });
    auto& appModel = build();
    appModel.start();
    appModel.signInClaude();
    EXPECT_TRUE(appModel.state().modelBusy.contains("claude"));
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Complete the sign-in in your browser\u2026");
    // The own session is the last thing to wait for: by the time it holds, the message, the
    // connected account and the browser call must be in place too.
    ASSERT_TRUE(pumpUntil([&] { return appModel.claudeOwnSession(); }));
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Signed in.");
    EXPECT_TRUE(appModel.state().connected.contains("claude"));
    EXPECT_EQ(appModel.claudeLoginURL(), kSignInPage);
    EXPECT_EQ(opened, std::vector<std::string> { kSignInPage });
    ASSERT_TRUE(awaitRefreshes("claude", 1));
    EXPECT_EQ(refreshes("claude")[0], "refreshStarted signIn");
    // A page on another host never reaches the browser, whoever reports it.
    appModel.receiveClaudeLoginURL("claude", "https://evil.example/login");
    EXPECT_EQ(appModel.state().modelMessages.at("claude"),
        "The tool asked to open a page that is not a Claude sign-in page: https://evil.example/login");
    // Fails on the scheme although the host is listed. The line break and the terminal colour
    // sequence must not reach the message, which is kept under the kind that reported the page and
    // not under "claude".
    appModel.receiveClaudeLoginURL("claude.team", "http://claude.ai/login\n\x1b[31m");
    EXPECT_EQ(appModel.state().modelMessages.at("claude.team"),
        "The tool asked to open a page that is not a Claude sign-in page: http://claude.ai/login");
    // Opens the genuine page even though a foreign one was reported for "claude" in between, so a
    // refused page does not replace the remembered one.
    appModel.openSignInPage("claude");
    EXPECT_EQ(opened, (std::vector<std::string> { kSignInPage, kSignInPage }))
        << "once from the tool's two prints, once from the button";
}

TEST_F(ModelAccountsTest, AFailedOrCancelledClaudeSignIn)
{
    // The login command itself ends normally here; it is the status check answering false that
    // makes the sign-in a failure.
    claudeScenario({ { "login", { { "stdout", { "ok\n" } } } },
        { "status", { { "stdout", { R"({"loggedIn": false})" } }, { "exit", 1 } } } });
    auto& appModel = build();
    appModel.start();
    appModel.signInClaude();
    ASSERT_TRUE(pumpUntil([&] { return !appModel.state().modelBusy.contains("claude"); }));
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Claude sign-in did not complete.");
    EXPECT_FALSE(appModel.claudeOwnSession());

    // The long sleep keeps the login running after it has printed its page, so the cancellation
    // arrives while the tool is still at work and not after it has ended.
    claudeScenario({ { "login", { { "stdout", { "Visit " + kSignInPage + "\n" } }, { "sleep", 30 } } } });
    appModel.signInClaude();
    ASSERT_TRUE(pumpUntil([&] { return appModel.claudeLoginURL().has_value(); }));
    appModel.cancelSignIn("claude");
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Sign-in cancelled.");
    EXPECT_FALSE(appModel.state().modelBusy.contains("claude"));
    EXPECT_FALSE(appModel.claudeLoginURL());
    // Gives a late result of the cancelled login its chance to arrive; if it were still handled,
    // it would overwrite the message.
    drainEvents();
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Sign-in cancelled.") << "the cancelled task stays quiet";

    // Signing in with models collection off does nothing.
    auto settings = appModel.state().settings;
    settings.models.collect = false;
    appModel.setSettings(settings);
    appModel.signInClaude();
    EXPECT_FALSE(appModel.state().modelBusy.contains("claude"));
}

TEST_F(ModelAccountsTest, CodexSignInNotices)
{
    auto& appModel = build();
    appModel.start();
    for (const std::string params : { R"({"success":false})", R"({})", R"({"success":"true"})" }) {
        // Set anew in each round, since the notice before it has cleared the flag. A false, a
        // missing and a quoted "true" value are all taken as a sign-in that did not complete.
        appModel.setModelBusy("codex", true);
        appModel.handleCodexNotification("account/login/completed", params);
        EXPECT_EQ(appModel.state().modelMessages.at("codex"), "Sign-in did not complete. Try again.") << params;
        EXPECT_FALSE(appModel.state().modelBusy.contains("codex"));
    }
    appModel.setModelMessage("codex", "before");
    // Neither notice may have an effect: the first carries an array where an object is expected,
    // the second reports success under a different method.
    appModel.handleCodexNotification("account/login/completed", "[1]");
    appModel.handleCodexNotification("account/updated", R"({"success":true})");
    EXPECT_EQ(appModel.state().modelMessages.at("codex"), "before");
    EXPECT_FALSE(appModel.state().connected.contains("codex"));
}

TEST_F(ModelAccountsTest, DisconnectingGeminiClearsTheSessionAndTheProfile)
{
    defaults->set("provider.gemini.enabled", { true });
    GeminiSessionStore(keyring).replaceAll({ { "__Secure-1PSID", "sid", ".google.com", "/", true, std::nullopt } });
    const auto profile = AppFiles::folder(SignInPages::kGeminiProfileFolder);
    fake_tools::writeText(profile / "Cookies", "web data");
    auto& appModel = build();
    int closed = 0;
    appModel.onStopGeminiSignIn = [&] { ++closed; };
    appModel.setConnected("gemini", true);
    // Gives the disconnect a reading to remove; without it, the check for its absence would pass
    // for nothing.
    appModel.publishReading("gemini", ModelReading { {}, std::nullopt, clock.now(), true });
    appModel.disconnect("gemini");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(appModel.state().connected.contains("gemini"));
    EXPECT_FALSE(appModel.state().modelReadings.contains("gemini"));
    EXPECT_EQ(appModel.state().modelMessages.at("gemini"), "Disconnected");
    // The state is checked right after the call, but the profile folder may take longer to go, so
    // its removal is waited for.
    ASSERT_TRUE(pumpUntil([&] { return !fs::exists(profile); }));
    EXPECT_FALSE(keyring->read(GeminiSessionStore::kService, GeminiSessionStore::kAccount));
}

TEST_F(ModelAccountsTest, GeminiCompletionIsCancelledWhenSupersededOrPaused)
{
    auto& appModel = build();
    appModel.start();
    auto settings = appModel.state().settings;
    settings.models.collect = false;
    appModel.setSettings(settings);
    std::optional<WorkResult<std::monostate>> outcome;
    // The coroutine reaches its captures through this lambda object, so the object needs a name
    // that outlives the task. Calling a temporary would leave the code after co_await reading a
    // destroyed one.
    auto run = [&]() -> QCoro::Task<> {
        auto result = co_await appModel.completeGeminiSignIn();
        outcome.emplace(std::move(result));
    };
    auto task = run();
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    try {
        // Rethrowing never returns normally, so the sentence is checked whenever the error is a
        // MeterError; another type leaves the test and fails it.
        std::rethrow_exception(outcome->error());
    } catch (const MeterError& error) {
        EXPECT_EQ(error.sentence(), "Collection paused.");
    }
    EXPECT_FALSE(appModel.state().connected.contains("gemini"));
}

TEST_F(ModelAccountsTest, StatusLineAndLiveCheckDecideClaudeDetection)
{
    // Points the status line's settings file into the test's own folder, before the model is
    // built.
    saveEnvironment("CLAUDE_CONFIG_DIR", (root() / "claude-config").string());
    auto& appModel = build();
    appModel.start();
    appModel.setClaudeLiveCheck(true);
    EXPECT_TRUE(appModel.state().connected.contains("claude"));
    ASSERT_TRUE(awaitRefreshes("claude", 1));
    EXPECT_EQ(refreshes("claude")[0], "refreshStarted manual");
    // Either switch is enough to keep the account: with the status line on, turning the live check
    // off leaves it connected, and only losing both disconnects it. Removing the status line a
    // second time gives the same answer as the first.
    appModel.setClaudeStatusLine(true);
    appModel.setClaudeLiveCheck(false);
    EXPECT_TRUE(appModel.state().connected.contains("claude"));
    appModel.setClaudeStatusLine(false);
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Status line removed.");
    EXPECT_FALSE(appModel.state().connected.contains("claude"));
    appModel.setClaudeStatusLine(false);
    EXPECT_EQ(appModel.state().modelMessages.at("claude"), "Status line removed.");

    // Valid JSON, but not an object that a status line could be added to. The change is refused
    // and the file keeps its content.
    fake_tools::writeText(root() / "claude-config/settings.json", "[]");
    appModel.setClaudeStatusLine(true);
    EXPECT_EQ(appModel.state().modelMessages.at("claude"),
        "Couldn't change Claude Code's settings: Claude Code's settings file is not a JSON object.");
    EXPECT_EQ(fake_tools::readText(root() / "claude-config/settings.json"), "[]");
}

// A further account keeps its Sign In button only while the tool says it is signed out: the first
// check that finds it signed in takes the button away, even when the usage read after it fails.
TEST_F(ModelAccountsTest, AFurtherAccountNeedsSignInOnlyWhileTheStatusCheckSaysSo)
{
    const auto folder = home / "work-claude";
    fs::create_directories(home / ".config/claude-multiprofile");
    fs::create_directories(folder);
    fake_tools::writeText(home / ".config/claude-multiprofile/profiles.json",
        R"({"profiles":[{"name":"work","code":{"configDir":"~/work-claude"}}]})");
    // The usage answer carries a session with a cost beside the rate limits, which the app turns
    // down as not quota-only. The tool can therefore report a signed-in account while the reading
    // after it still fails.
    const auto scenario = [&](bool loggedIn) {
        const json notQuotaOnly = { { "response",
            { { "response",
                { { "rate_limits_available", true }, { "rate_limits", { { "five_hour", { { "utilization", 4 } } } } },
                    { "session", { { "total_cost_usd", 0.02 }, { "model_usage", json::object() } } } } } } } };
        fake_tools::writeText(folder / "scenario.json",
            json { { "status", { { "stdout", { loggedIn ? R"({"loggedIn": true})" : R"({"loggedIn": false})" } } } },
                { "usage", { { "answers", { notQuotaOnly } } } } }
                .dump());
    };
    scenario(false);
    auto& appModel = build();
    appModel.start();
    ASSERT_EQ(appModel.state().claudeAccountsFound.size(), 1u);
    const std::string kind = "claude." + appModel.state().claudeAccountsFound[0].id;
    appModel.connectClaudeAccount(appModel.state().claudeAccountsFound[0]);
    ASSERT_TRUE(pumpUntil([&] { return appModel.state().claudeAccountsNeedingSignIn.contains(kind); }));
    ASSERT_TRUE(awaitRefreshes(kind, 2));
    EXPECT_EQ(appModel.state().modelMessages.at(kind), "This account isn't signed in to Claude Code.");

    scenario(true);
    // Runs a second pass with the new script. Its entries are 3 and 4 by count, so waiting for
    // four makes sure the message checked is no longer the one from the signed-out pass.
    appModel.refreshModel(kind);
    ASSERT_TRUE(awaitRefreshes(kind, 4));
    EXPECT_EQ(appModel.state().modelMessages.at(kind), "Claude did not return a quota-only reading.");
    EXPECT_FALSE(appModel.state().claudeAccountsNeedingSignIn.contains(kind));
}
