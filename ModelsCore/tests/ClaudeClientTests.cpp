/*
 * Runs the Claude client against a fake command-line tool and checks what it sends, what it
 * accepts and which sentence a failure carries. A typical test writes a scenario into the
 * configuration folder, calls usage, status, login or logout, and compares the outcome, in places
 * also the tool's log of requests and invocations. A usage request sends initialize, then
 * get_usage after a delay, and repeats get_usage a limited number of times while the quota is
 * unavailable. The fixture's SetUp installs the tool before a client runs.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/HostileJson.h"
#include "ModelsCore/ClaudeClient.h"
#include "ModelsCore/tests/FakeTools.h"

using namespace tallyvane;
using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A session that cost nothing and used no model; an answer that shows anything else here is
// rejected by usage().
const json kQuotaOnlySession = { { "total_cost_usd", 0 }, { "model_usage", json::object() } };

// The outer response is the control message's envelope, the inner one the usage itself. A braced
// list of pairs that begin with a string becomes a JSON object, other lists become arrays, which
// the scenarios below rely on too.
json usageAnswer(json limits, json session = kQuotaOnlySession, bool available = true)
{
    return { { "response",
        { { "response",
            { { "rate_limits_available", available }, { "rate_limits", std::move(limits) },
                { "session", std::move(session) } } } } } };
}

// The second window has no reset, which must come out as an empty optional; "spend" is no window
// and ends up in the analysis metadata.
const json kLimits = json::parse(R"({"five_hour": {"utilization": 42, "resets_at": "2026-12-12T20:00:00Z"},
    "seven_day": {"utilization": 17}, "spend": {"used": 1}})");

class ClaudeClientTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        fake_tools::install("fake-claude", "claude");
        configuration = root() / "claude-config";
        fs::create_directories(configuration);
    }
    // Replaces the script for the next run but leaves the logs of earlier runs in place.
    void scenario(const json& document) { fake_tools::writeText(configuration / "scenario.json", document.dump()); }
    std::vector<json> requests() const { return fake_tools::readLog(configuration / "requests.jsonl"); }
    std::vector<json> invocations() const { return fake_tools::readLog(configuration / "invocations.jsonl"); }

    static ClaudeClient::Options quick()
    {
        ClaudeClient::Options options;
        options.settleDelay = 50ms;
        // A bound for a fake tool that a loaded machine starts slowly; the test of the time-out
        // sets its own.
        options.deadline = 60s;
        return options;
    }

    // Turns the outcome into text, so that one comparison covers success, a client error, a
    // cancellation and an uncaught JSON error. Exceptions of other types pass through and fail the
    // test.
    template <class Call> std::string failure(Call call)
    {
        try {
            call();
        } catch (const MeterError& error) {
            return error.sentence();
        } catch (const Cancelled&) {
            return "(cancelled)";
        } catch (const json::exception&) {
            return "(JSON error)";
        }
        return "(succeeded)";
    }

    fs::path configuration;
};

} // namespace

TEST_F(ClaudeClientTest, UsageReadsWindowsThroughControlMessagesOnly)
{
    scenario({ { "usage",
        { { "diagnostics", { "[DEBUG] fetchUtilization: 200 OK\n" } }, { "answers", { usageAnswer(kLimits) } } } } });
    ClaudeClient client("someone", quick());
    const auto reading = client.usage(configuration);

    EXPECT_TRUE(reading.serverConfirmed);
    ASSERT_EQ(reading.windows.size(), 2u);
    EXPECT_EQ(reading.windows[0], (ClaudeWindow { "five_hour", 42, "2026-12-12T20:00:00Z" }));
    EXPECT_EQ(reading.windows[1], (ClaudeWindow { "seven_day", 17, std::nullopt }));
    EXPECT_EQ(client.analysisMetadata(), R"({"spend":{"used":1}})");
    // The shape keeps the kind of a value and its sorted key names, not the figures.
    EXPECT_EQ(client.lastQuotaShape().at("five_hour"), "object: resets_at,utilization");

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["message"]["request"], json::parse(R"({"subtype":"initialize","hooks":{}})"));
    EXPECT_EQ(sent[1]["message"]["request"], json::parse(R"({"subtype":"get_usage","skip_behaviors":true})"));
    EXPECT_EQ(sent[1]["message"]["type"], "control_request");
    const std::string id = sent[1]["message"]["request_id"];
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(id, sent[0]["message"]["request_id"]);
    // The settle delay is 50 ms; 5 ms are allowed for inexact timing.
    EXPECT_GE(sent[1]["time"].get<double>() - sent[0]["time"].get<double>(), 0.045);

    const auto run = invocations().at(0);
    // The whole argument list is fixed, order included, so a new or moved option has to be entered
    // here too.
    EXPECT_EQ(run["args"],
        json({ "--debug-to-stderr", "--print", "--output-format", "stream-json", "--verbose", "--input-format",
            "stream-json", "--tools", "", "--strict-mcp-config", "--settings",
            R"({"disableAllHooks":true,"remoteControlAtStartup":false})" }));
    EXPECT_EQ(run["env"]["CLAUDE_CONFIG_DIR"], configuration.string());
    EXPECT_EQ(run["env"]["USER"], "someone");
    EXPECT_EQ(run["env"]["HOME"], (root() / "home").string());
    EXPECT_EQ(run["env"]["PATH"], (root() / "home/.local/bin").string() + ":/usr/bin:/bin:/usr/sbin:/sbin");
    EXPECT_EQ(run["env"]["DISABLE_TELEMETRY"], "1");
    EXPECT_FALSE(run["env"].contains("XDG_DATA_HOME")) << "nothing of this process's environment is inherited";
    EXPECT_EQ(fs::path(run["cwd"].get<std::string>()), AppFiles::folder("models/claude-workspace"));
}

TEST_F(ClaudeClientTest, EnvironmentWithoutKeychainUserHasNoUser)
{
    const auto environment = ClaudeClient::environment("/x");
    EXPECT_EQ(environment.at("CLAUDE_CONFIG_DIR"), "/x");
    EXPECT_EQ(environment.count("USER"), 0u);
    // The exact count makes an added variable show up here; USER would be one more.
    EXPECT_EQ(environment.size(), 15u);
}

TEST_F(ClaudeClientTest, SplitLinesAndStaleAnswersAreHandled)
{
    auto answer = usageAnswer(kLimits);
    answer["split"] = true;
    answer["staleFirst"] = true;
    scenario({ { "usage", { { "answers", { answer } } } } });
    ClaudeClient client(std::nullopt, quick());
    const auto reading = client.usage(configuration);
    EXPECT_EQ(reading.windows.size(), 2u);
    // Confirmation is reported beside the figures and does not decide whether they are accepted.
    EXPECT_FALSE(reading.serverConfirmed) << "no diagnostics line confirmed the figures";
    EXPECT_EQ(invocations().at(0)["env"].count("USER"), 0u);
}

TEST_F(ClaudeClientTest, AnswersThatAreNotQuotaOnlyFailAfterUpdatingTheShape)
{
    // In turn: a cost, a model used, and a session that is null.
    for (const auto& session : { json { { "total_cost_usd", 0.02 }, { "model_usage", json::object() } },
             json { { "total_cost_usd", 0 }, { "model_usage", { { "claude-opus", 1 } } } }, json() }) {
        fs::remove(configuration / "requests.jsonl");
        scenario({ { "usage", { { "answers", { usageAnswer(kLimits, session) } } } } });
        ClaudeClient client(std::nullopt, quick());
        EXPECT_EQ(failure([&] { client.usage(configuration); }), "Claude did not return a quota-only reading.")
            << session.dump();
        // Metadata and shape are taken from the answer even though its session is refused, so both
        // are there after usage() failed. The three shape entries are five_hour, seven_day and
        // spend.
        EXPECT_EQ(client.analysisMetadata(), R"({"spend":{"used":1}})");
        EXPECT_EQ(client.lastQuotaShape().size(), 3u);
    }
}

TEST_F(ClaudeClientTest, ADeeplyNestedAnswerIsPassedOver)
{
    // The answer's text, with the request's id put in by the tool.
    const auto line = [](const json& limits) {
        json reply { { "type", "control_response" }, { "response", usageAnswer(limits)["response"] } };
        reply["response"]["request_id"] = "@id@";
        reply["response"]["subtype"] = "success";
        auto text = reply.dump() + "\n";
        // The six characters include the quotes, so the placeholder stands bare and what the tool
        // puts in has to bring its own quotes.
        text.replace(text.find(R"("@id@")"), 6, "{request_id}");
        return text;
    };
    // A 200 KB line under the output cap; copying a value this deep once overflowed the stack.
    auto deepLimits = kLimits;
    deepLimits["spend"] = "@deep@";
    auto deep = line(deepLimits);
    // The nesting is put in as text, which avoids building and dumping a JSON value that deep
    // here. 100,000 arrays are 200,000 bytes, a tenth of the output cap.
    deep.replace(deep.find(R"("@deep@")"), 8, deepArrays(100'000));
    // The unusable line and a good one go out together; usage() must skip the first and go on to
    // the second.
    scenario({ { "usage", { { "answers", { { { "raw", deep + line(kLimits) } } } } } } });
    ClaudeClient client(std::nullopt, quick());
    EXPECT_EQ(client.usage(configuration).windows.size(), 2u);
    EXPECT_EQ(client.analysisMetadata(), R"({"spend":{"used":1}})") << "taken from the answer that followed";
}

TEST_F(ClaudeClientTest, UnusableAnswersAreAskedAgainThreeTimesAtMost)
{
    const auto notYet = usageAnswer(kLimits, kQuotaOnlySession, false);
    // Four answers are ready though three may be asked for, so a fourth attempt would show in the
    // log.
    scenario({ { "usage", { { "answers", { notYet, notYet, notYet, notYet } } } } });
    ClaudeClient client(std::nullopt, quick());
    EXPECT_EQ(failure([&] { client.usage(configuration); }), "Claude has not returned its quota yet.");
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 4u) << "initialize and three get_usage";
    // Starts at the second get_usage: repeats keep the settle delay as well.
    for (std::size_t i = 2; i < sent.size(); ++i)
        EXPECT_GE(sent[i]["time"].get<double>() - sent[i - 1]["time"].get<double>(), 0.045);

    // A later usable answer wins.
    scenario({ { "usage", { { "answers", { notYet, usageAnswer(kLimits) } } } } });
    EXPECT_EQ(client.usage(configuration).windows.size(), 2u);
}

TEST_F(ClaudeClientTest, ProtocolDefectsEndTheRequest)
{
    const struct {
        json usage;
        std::string sentence;
    } cases[] = {
        { { { "answers", { { { "response", { { "subtype", "error" } } } } } } },
            "Response changed or could not be read (Claude control protocol)." },
        { { { "initialize", { { "subtype", "error" } } } },
            "Response changed or could not be read (Claude control protocol)." },
        { { { "answers", { { { "response", { { "response", "text" } } } } } } },
            "Response changed or could not be read (Claude usage)." },
        // Lines that are no answers are ignored: the request goes on.
        { { { "answers", json::array() }, { "stdout", { "not json\n", "[1]\n", "{\"type\":\"other\"}\n" } } },
            "(silent)" },
    };
    for (const auto& c : cases) {
        scenario({ { "usage", c.usage } });
        ClaudeClient client(std::nullopt, quick());
        if (c.sentence != "(silent)") {
            EXPECT_EQ(failure([&] { client.usage(configuration); }), c.sentence) << c.usage.dump();
            continue;
        }
        // Nothing would end this request before its deadline of 60 s, so another thread cancels
        // it. "(cancelled)" then shows that the stray lines had neither ended nor answered it. The
        // jthread is joined at the end of the round, while the client still exists.
        std::jthread canceller([&] {
            std::this_thread::sleep_for(300ms);
            client.cancel();
        });
        EXPECT_EQ(failure([&] { client.usage(configuration); }), "(cancelled)") << c.usage.dump();
    }
}

TEST_F(ClaudeClientTest, ExitBeforeAnyAnswerIsNoQuotaReading)
{
    // The tool ends without a word. Exit code 0 is then reported as a missing reading, code 7 by
    // its number.
    fake_tools::writeText(root() / "home/.local/bin/claude", "#!/bin/sh\nexit 0\n");
    ClaudeClient client(std::nullopt, quick());
    EXPECT_EQ(failure([&] { client.usage(configuration); }), "Claude did not return a quota-only reading.");
    fake_tools::writeText(root() / "home/.local/bin/claude", "#!/bin/sh\nexit 7\n");
    EXPECT_EQ(failure([&] { client.usage(configuration); }), "Claude component exited with code 7.");
}

TEST_F(ClaudeClientTest, StatusReadsLoggedInAndAcceptsExitOneOnlyForStatus)
{
    // Exit code 1 is accepted for status when the output can be read, code 2 is not, even with the
    // same kind of output. loggedIn has to be a real boolean in an object: the text "yes" and an
    // array are refused.
    const struct {
        json step;
        std::string expected;
    } cases[] = {
        { { { "stdout", { R"({"loggedIn": false, "authMethod": "none"})" } }, { "exit", 1 } }, "false" },
        { { { "stdout", { R"({"loggedIn": true})", "\n" } } }, "true" },
        { { { "stdout", { R"({"loggedIn": false})" } }, { "exit", 2 } }, "Claude component exited with code 2." },
        { { { "stdout", { "Not logged in" } }, { "exit", 1 } },
            "Response changed or could not be read (Claude auth status)." },
        { { { "stdout", { R"({"loggedIn": "yes"})" } } },
            "Response changed or could not be read (Claude auth status)." },
        { { { "stdout", { "[true]" } } }, "Response changed or could not be read (Claude auth status)." },
    };
    ClaudeClient client(std::nullopt, quick());
    for (const auto& c : cases) {
        scenario({ { "status", c.step } });
        std::string got;
        try {
            got = client.status(configuration) ? "true" : "false";
        } catch (...) {
            // A bare throw passes the exception being handled on to failure(), which works only
            // while a catch block is active.
            got = failure([] { throw; });
        }
        EXPECT_EQ(got, c.expected) << c.step.dump();
    }
    scenario({ { "logout", { { "exit", 1 } } } });
    EXPECT_EQ(failure([&] { client.logout(configuration); }), "Claude component exited with code 1.");
    EXPECT_EQ(invocations().back()["args"], json({ "auth", "logout" }));
}

TEST_F(ClaudeClientTest, OutputIsCappedAtTwoMillionBytes)
{
    ClaudeClient client(std::nullopt, quick());
    // The two chunks count together: 2,000,000 bytes are the last size accepted, one more fails.
    // Logout does not mind what the text says, so the size alone decides here.
    scenario({ { "logout", { { "stdout", { std::string(1'000'000, 'a'), std::string(1'000'000, 'b') } } } } });
    EXPECT_EQ(failure([&] { client.logout(configuration); }), "(succeeded)");
    scenario({ { "logout", { { "stdout", { std::string(1'000'000, 'a'), std::string(1'000'001, 'b') } } } } });
    EXPECT_EQ(
        failure([&] { client.logout(configuration); }), "Response changed or could not be read (Claude output size).");
}

TEST_F(ClaudeClientTest, LoginHandsOnOnlySignInAddressesOfClaude)
{
    scenario({ { "login",
        { { "stdout",
              { "Open https://evil.example/https://claude.ai/x first\n",
                  "Visit https://claude.ai/oauth/authorize?code=true&state=abc\x1b[0m to sign in\n", "waiting...\n" } },
            { "pause", 0.05 } } } });
    std::vector<std::string> seen;
    ClaudeClient client(std::nullopt, quick());
    client.onLoginURL = [&](const std::string& url) { seen.push_back(url); };
    client.login(configuration);
    // The first address on an allowed host, delivered after its chunk and again after every later one.
    ASSERT_GE(seen.size(), 2u);
    for (const auto& url : seen)
        EXPECT_EQ(url, "https://claude.ai/x");

    seen.clear();
    // The address on the error stream is found too. Plain http and a host that merely starts with
    // claude.ai are passed over.
    scenario({ { "login",
        { { "stderr", { "Browser: https://console.anthropic.com/login?x=1 now\n" } },
            { "stdout", { "http://claude.ai/plain https://claude.ai.evil.example/x\n" } } } } });
    client.login(configuration);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "https://console.anthropic.com/login?x=1");
}

// A sign-in page the client will not open ends the sign-in at once instead of at its deadline.
TEST_F(ClaudeClientTest, LoginRefusesASignInPageOnAnotherHostAtOnce)
{
    ClaudeClient::Options options = quick();
    options.loginDeadline = 20s;
    ClaudeClient client(std::nullopt, options);
    std::vector<std::string> seen;
    client.onLoginURL = [&](const std::string& url) { seen.push_back(url); };
    // Another domain, a longer host name behind an escape sequence, plain http, claude.ai as the
    // user part before the real host, and a port: each of these is reason enough to refuse the
    // page.
    for (const std::string offered : { "https://claude.com/cai/oauth/authorize?code=true",
             "\x1b[4mhttps://claude.ai.evil.example/login\x1b[0m", "http://claude.ai/oauth/authorize?x=1",
             "https://claude.ai@evil.example/sign-in", "https://claude.ai:8443/oauth/authorize" }) {
        scenario({ { "login", { { "stdout", { "Sign in here:\n" + offered + "\n" } }, { "sleep", 15 } } } });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(failure([&] { client.login(configuration); }),
            "Claude Code offered a sign-in page that is not on a Claude sign-in host. Tallyvane did not open it.")
            << offered;
        // Before the tool's own 15 s (and the 20-s deadline) ran out, however slowly it started.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s) << offered;
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(ClaudeClientTest, ASecondRequestWhileOneRunsIsRefusedAtOnce)
{
    scenario({ { "status", { { "stdout", { R"({"loggedIn": true})" } }, { "sleep", 0.5 } } } });
    ClaudeClient client(std::nullopt, quick());
    auto first = std::async(std::launch::async, [&] { return client.status(configuration); });
    // Gives the first request time to start; the tool keeps it open for half a second. The second
    // call is refused, not queued, and leaves the first one's result alone.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(failure([&] { client.status(configuration); }), "Claude Code is busy. Try again in a moment.");
    EXPECT_TRUE(first.get());
}

TEST_F(ClaudeClientTest, CancellationTimeOutAndStopEndTheToolPromptly)
{
    scenario({ { "usage", { { "answers", { { { "silent", true } } } } } } });
    ClaudeClient::Options options = quick();
    options.deadline = 400ms;
    ClaudeClient client(std::nullopt, options);
    // Must not leave a mark behind, or the next request would end as cancelled instead of timed
    // out.
    client.cancel(); // idle: changes nothing
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failure([&] { client.usage(configuration); }), "The request timed out.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

    // The stop comes after 150 ms, before the deadline of 400 ms, so the outcome can be told from
    // a time-out.
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(150ms);
        stop.request_stop();
    });
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(failure([&] { client.usage(configuration, stop.get_token()); }), "(cancelled)");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(failure([&] { client.usage(configuration, stopped.get_token()); }), "(cancelled)");
}

TEST_F(ClaudeClientTest, AMissingToolNamesTheInstallHint)
{
    fs::remove(root() / "home/.local/bin/claude");
    // Copied into a string because setenv may invalidate the pointer from getenv. A claude
    // installed on the machine must not be found, hence the search path without real folders;
    // failure() catches the error, so PATH is restored before the check.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", "/nonexistent", 1);
    ClaudeClient client(std::nullopt, quick());
    const auto sentence = failure([&] { client.usage(configuration); });
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(sentence, "Claude Code wasn't found on this computer. Install Claude Code, then try again.");
}
