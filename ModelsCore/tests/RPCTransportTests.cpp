/*
 * Drives the transport against a fake codex server, run as a child process, to check how requests,
 * answers, notifications and exits are handled. A test writes scenario.json, starts the transport
 * with codexHome, makes calls, and may then read back what the server logged about its requests
 * and launch. Answers come back from call() as JSON text, failures as a CodexFailure.
 * Notifications and exits arrive on the reader thread, so the fixture's handlers store them under
 * a mutex and the tests poll for them.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <signal.h>

#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "MeterCore/tests/support/HostileJson.h"
#include "ModelsCore/CodexQuota.h"
#include "ModelsCore/RPCTransport.h"
#include "ModelsCore/tests/FakeTools.h"

using namespace tallyvane;
using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The server's answers in the recorded session, by the id of the request they answer.
std::map<int, json> recordedAnswers()
{
    std::map<int, json> answers;
    std::ifstream file(fs::path(TALLYVANE_TEST_DATA) / "codex-app-server-session.jsonl");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto entry = json::parse(line);
        // Notifications have no id and are passed over. Reading a const json with [] requires the
        // key to exist, so each entry needs a direction and a message.
        if (entry["direction"] == "server->client" && entry["message"].contains("id"))
            answers[entry["message"]["id"].get<int>()] = entry["message"];
    }
    return answers;
}

class RPCTransportTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        fake_tools::install("fake-codex", "codex");
        codexHome = root() / "codex-home";
        fs::create_directories(codexHome);
        transport.onNotification = [this](const std::string& method, const std::string& params) {
            std::lock_guard lock(mutex);
            notifications.emplace_back(method, params);
        };
        transport.onExit = [this](int code) {
            std::lock_guard lock(mutex);
            exits.push_back(code);
        };
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the mutex and the lists go before the
        // transport. Stopping it here comes while what the handlers write to still exists.
        transport.stop();
        TemporaryHome::TearDown();
    }
    void scenario(json replies, json extra = json::object())
    {
        // Replies are listed by method; extra holds settings beside them, such as
        // afterInitialized. Tests also rely on a method without an entry being answered with {}.
        extra["replies"] = std::move(replies);
        fake_tools::writeText(codexHome / "scenario.json", extra.dump());
    }
    std::vector<json> requests() const { return fake_tools::readLog(codexHome / "requests.jsonl"); }
    // Returns the failure's text, or "(answered)" when the call went through, so a test can
    // compare either with one string. Exceptions of other types pass on.
    std::string failure(const std::string& method)
    {
        try {
            transport.call(method, json::object());
        } catch (const CodexFailure& error) {
            return error.what();
        }
        return "(answered)";
    }
    // Polls up to 200 times, 10 ms apart, about 2 s in all. The predicate runs with the mutex
    // held, so it may read the lists but must not lock again.
    template <class Predicate> bool eventually(Predicate predicate)
    {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(mutex);
                if (predicate())
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    fs::path codexHome;
    // Long enough for the fake server to start on a loaded machine.
    RPCTransport transport { RPCTransport::Options { 60s } };
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> notifications;
    std::vector<int> exits;
};

} // namespace

TEST_F(RPCTransportTest, HandshakeAndRecordedAnswersOfASignedOutServer)
{
    // Only the bodies of the recorded answers are replayed. The recorded ids 0 to 2 just pick
    // them; the transport numbers its own requests from 1.
    const auto recorded = recordedAnswers();
    scenario({ { "initialize", { { { "result", recorded.at(0)["result"] } } } },
                 { "account/read", { { { "result", recorded.at(1)["result"] } } } },
                 { "account/rateLimits/read", { { { "error", recorded.at(2)["error"] } } } } },
        { { "afterInitialized",
            { R"({"method": "configWarning", "params": {"summary": "x", "details": null}, "emittedAtMs": 1})",
                R"({"method": "remoteControl/status/changed"})",
                R"({"id": 99, "method": "x", "params": {"a": 1}})" } } });
    transport.start(codexHome);
    ASSERT_TRUE(transport.pid().has_value());

    EXPECT_EQ(json::parse(transport.call("account/read", { { "refreshToken", false } })),
        json::parse(R"({"account":null,"userId":null,"requiresOpenaiAuth":true,"workspaceRouting":null})"));
    EXPECT_EQ(failure("account/rateLimits/read"), "Native protocol error (code -32600).");

    const auto sent = requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], json::parse(R"({"id":1,"method":"initialize",
        "params":{"clientInfo":{"name":"skyloam","title":"Tallyvane","version":"0.1"}}})"));
    EXPECT_EQ(sent[1], json::parse(R"({"method":"initialized","params":{}})"));
    EXPECT_EQ(sent[2], json::parse(R"({"id":2,"method":"account/read","params":{"refreshToken":false}})"));

    // Three messages were sent, but the one without params isn't passed on. The one with id 99 is
    // delivered like a notification, without its id.
    ASSERT_TRUE(eventually([&] { return notifications.size() == 2; }));
    EXPECT_EQ(
        notifications[0], (std::pair<std::string, std::string>("configWarning", R"({"details":null,"summary":"x"})")));
    EXPECT_EQ(notifications[1], (std::pair<std::string, std::string>("x", R"({"a":1})")));

    const auto run = fake_tools::readLog(codexHome / "invocations.jsonl").at(0);
    EXPECT_EQ(run["args"], json({ "app-server", "--listen", "stdio://" }));
    EXPECT_EQ(fs::path(run["cwd"].get<std::string>()), codexHome);
    auto environment = run["env"];
    environment.erase("LC_CTYPE"); // set by the interpreter itself
    // The child gets a small environment of its own rather than a copy of the parent's; six
    // variables are expected.
    EXPECT_EQ(environment.size(), 6u) << environment.dump();
    EXPECT_EQ(environment["CODEX_HOME"], codexHome.string());
    EXPECT_EQ(environment["RUST_LOG"], "off");
}

TEST_F(RPCTransportTest, ResponsesAreReadAsTheyCome)
{
    scenario({ { "account/read", { { { "raw", R"({"id":{id},"res|ult":null}
)" } } } },
        { "account/usage/read", { { { "raw", R"({"id":{id},"error":{"message":"x"}}
)" } } } },
        { "account/logout", { { { "raw", R"({"id":{id}}
)" } } } } });
    transport.start(codexHome);
    EXPECT_EQ(transport.call("account/read", json::object()), "null");
    // An error without a code is reported as -1, and an answer with neither result nor error is
    // refused.
    EXPECT_EQ(failure("account/usage/read"), "Native protocol error (code -1).");
    EXPECT_EQ(failure("account/logout"), "Unrecognized native protocol response.");
}

TEST_F(RPCTransportTest, AnswersOutOfOrderReachTheirOwnCallers)
{
    // The first answer is held back, so the second call finishes while the first is open; matching
    // has to go by id, not by arrival.
    scenario({ { "account/read", { { { "hold", true }, { "result", "first" } } } },
        { "account/usage/read", { { { "result", "second" } } } } });
    transport.start(codexHome);
    auto first = std::async(std::launch::async, [&] { return transport.call("account/read", json::object()); });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(transport.call("account/usage/read", json::object()), R"("second")");
    EXPECT_EQ(first.get(), R"("first")");
}

TEST_F(RPCTransportTest, AServerThatDiesMidCallFailsItsCallersAndReportsTheExit)
{
    scenario({ { "account/read", { { { "exit", 3 } } } } });
    transport.start(codexHome);
    EXPECT_EQ(failure("account/read"), "Native helper closed.");
    ASSERT_TRUE(eventually([&] { return exits.size() == 1; }));
    EXPECT_EQ(exits[0], 3);
    EXPECT_FALSE(transport.pid().has_value());
    EXPECT_EQ(failure("account/usage/read"), "Native helper closed.");
}

TEST_F(RPCTransportTest, AServerThatNeverAnswersTimesOutAndKeepsRunning)
{
    scenario({ { "account/read", { { { "silent", true } } } } });
    // The time-out is shortened from 25 s; it also bounds the handshake, so it leaves the fake
    // server time to start on a loaded machine.
    RPCTransport quick(RPCTransport::Options { 10s });
    quick.start(codexHome);
    const auto started = std::chrono::steady_clock::now();
    try {
        quick.call("account/read", json::object());
        ADD_FAILURE() << "answered";
    } catch (const CodexFailure& error) {
        EXPECT_STREQ(error.what(), "Native helper request timed out.");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, 10s);
    // A time-out gives up one call only: the same server still answers the next.
    EXPECT_EQ(quick.call("account/usage/read", json::object()), "{}");

    // The stop source is declared before the thread that uses it, so the thread is joined first.
    // Cancelling after 50 ms must end the call as Cancelled, well before the 10 s run out.
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    EXPECT_THROW(quick.call("account/read", json::object(), stop.get_token()), Cancelled);
}

TEST_F(RPCTransportTest, AFloodOfStandardErrorIsDrainedAndIgnored)
{
    // A pipe holds a limited amount. Were standard error left unread, the server could block while
    // writing 4,000,000 bytes and the call would go unanswered.
    scenario(
        { { "account/read", { { { "result", { { "account", nullptr } } } } } } }, { { "stderrBytes", 4'000'000 } });
    transport.start(codexHome);
    EXPECT_EQ(transport.call("account/read", json::object()), R"({"account":null})");
}

TEST_F(RPCTransportTest, ALineThatIsNotJSONFailsOpenCallsButNotLaterOnes)
{
    // The bad line carries no id, so it can't be tied to a call and fails what is open. The empty
    // line before the second answer is skipped.
    scenario({ { "account/read", { { { "raw", "not json\n" } } } },
        { "account/usage/read", { { { "raw", "\n{\"id\":{id},\"result\":1}\n" } } } } });
    transport.start(codexHome);
    EXPECT_EQ(failure("account/read"), "Unrecognized native protocol response.");
    EXPECT_EQ(transport.call("account/usage/read", json::object()), "1");
}

TEST_F(RPCTransportTest, DeeplyNestedAnswersAndNotificationsAreRefused)
{
    // 200 KB lines, far under the output cap; a result or params value this deep once overflowed
    // the stack when it was written back as text.
    const std::string deep = deepArrays(100'000);
    scenario({ { "account/read", { { { "raw", R"({"id":{id},"result":)" + deep + "}\n" } } } },
                 { "account/usage/read", { { { "raw", "{\"id\":{id},\"result\":1}\n" } } } } },
        { { "afterInitialized",
            { R"({"method":"account/updated","params":)" + deep + "}", R"({"method":"marker","params":{}})" } } });
    transport.start(codexHome);
    // The marker is sent after the deep notification, so its arrival as the sole entry shows that
    // the other was dropped, not merely late.
    ASSERT_TRUE(eventually([&] { return !notifications.empty(); }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(notifications.size(), 1u);
        EXPECT_EQ(notifications.at(0).first, "marker");
    }
    EXPECT_EQ(failure("account/read"), "Unrecognized native protocol response.");
    EXPECT_EQ(transport.call("account/usage/read", json::object()), "1");
}

TEST_F(RPCTransportTest, OutputBeyondEightMebibytesStopsTheTransport)
{
    // One byte over 8 * 1,048,576 = 8,388,608, and without a newline, so the limit has to act
    // before any line is complete.
    scenario({ { "account/read", { { { "raw", std::string(8'388'609, 'x') } } } } });
    transport.start(codexHome);
    EXPECT_EQ(failure("account/read"), "Unrecognized native protocol response.");
    EXPECT_FALSE(transport.pid().has_value());
    EXPECT_TRUE(exits.empty()) << "a stop is no exit of the server's own";
}

TEST_F(RPCTransportTest, IdsContinueAcrossRestartsAndStopFailsOpenCalls)
{
    scenario({ { "account/read", { { { "silent", true } } } } });
    transport.start(codexHome);
    auto open = std::async(std::launch::async, [&] { return failure("account/read"); });
    std::this_thread::sleep_for(100ms);
    transport.stop();
    EXPECT_EQ(open.get(), "Native helper closed.");
    EXPECT_FALSE(transport.pid().has_value());
    EXPECT_EQ(failure("account/read"), "Native helper closed.");

    fs::remove(codexHome / "requests.jsonl");
    transport.start(codexHome);
    // initialize took id 1 and the open call 2. The call made while stopped used none, so the new
    // handshake gets 3; the refused thread/start uses none either, which leaves 4 for the next
    // call.
    EXPECT_EQ(requests().at(0)["id"], 3);
    EXPECT_EQ(failure("thread/start"), "Native helper closed.");
    EXPECT_EQ(transport.call("account/usage/read", json::object()), "{}");
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u) << "a method outside the allow-list is never written";
    EXPECT_EQ(sent[2]["id"], 4);
    transport.stop();
    EXPECT_TRUE(exits.empty());
}

// Both handlers run on the server's reader thread; stopping the transport from there must neither
// join that thread nor leave the server running.
TEST_F(RPCTransportTest, HandlersMayStopTheTransport)
{
    std::atomic<int> stops = 0;
    const auto stopFromHandler = [&] {
        transport.stop();
        // Counted after stop() returns, so a stop that hung in the handler would leave the number
        // short.
        ++stops;
    };
    transport.onNotification = [&](const std::string&, const std::string&) { stopFromHandler(); };
    transport.onExit = [&](int) { stopFromHandler(); };
    const auto serverEnds = [&](std::size_t run) {
        // Signal 0 sends nothing and only asks whether the process exists. A child that has ended
        // but not been reaped still exists, so this waits, for about 3 s at most, until it is
        // reaped too.
        const pid_t pid = fake_tools::readLog(codexHome / "invocations.jsonl").at(run)["pid"];
        for (int i = 0; i < 300 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        return ::kill(pid, 0) != 0;
    };

    scenario(json::object(), { { "afterInitialized", { R"({"method": "account/updated", "params": {}})" } } });
    transport.start(codexHome);
    ASSERT_TRUE(eventually([&] { return stops == 1; }));
    EXPECT_FALSE(transport.pid().has_value());
    EXPECT_EQ(failure("account/read"), "Native helper closed.");
    EXPECT_TRUE(serverEnds(0));

    // Here the server ends by itself, so the second stop comes from the exit handler instead of
    // the notification handler.
    scenario({ { "account/read", { { { "exit", 3 } } } } });
    transport.start(codexHome);
    EXPECT_EQ(failure("account/read"), "Native helper closed.");
    ASSERT_TRUE(eventually([&] { return stops == 2; }));
    EXPECT_TRUE(serverEnds(1));

    // The transport still starts and answers afterwards.
    scenario(json::object());
    transport.start(codexHome);
    EXPECT_EQ(transport.call("account/usage/read", json::object()), "{}");
}

TEST_F(RPCTransportTest, AMissingToolOrFailedHandshakeLeavesNothingRunning)
{
    scenario({ { "initialize", { { { "error", { { "code", -32000 } } } } } } });
    try {
        transport.start(codexHome);
        ADD_FAILURE() << "started";
    } catch (const CodexFailure& error) {
        EXPECT_EQ(error.kind(), CodexFailure::Kind::rpc);
        EXPECT_EQ(error.code(), -32000);
    }
    EXPECT_FALSE(transport.pid().has_value());

    fs::remove(root() / "home/.local/bin/codex");
    // Copied, because setenv may invalidate what getenv points to. The tool has to vanish from
    // both the home and PATH before the search can fail.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", "/nonexistent", 1);
    std::string sentence;
    try {
        transport.start(codexHome);
    } catch (const CodexFailure& error) {
        sentence = error.what();
    }
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(sentence, "Codex wasn't found on this computer. Install the Codex CLI, then try again.");
}
