/*
 * Checks the self-check report, the payload shape description, the Codex check home and two cases
 * where a pass goes wrong or is interrupted. The self-check tests build a model, run the report to
 * its end through selfCheck() and compare its fields. The last test swaps in a gated keyring
 * before the model is built, so that it can hold a write on its way and change the settings
 * meanwhile.
 */
#include <atomic>

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "MeterCore/AppFiles.h"
#include "Tallyvane/Model/GeminiSessionStore.h"
#include "Tallyvane/Model/ModelDataQualification.h"
#include "Tallyvane/Model/SelfCheck.h"
#include "Tallyvane/Model/tests/ModelTestBench.h"

using namespace tallyvane;
using namespace tallyvane::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class ModelChecksTest : public ModelTestBench {
protected:
    // Runs the asynchronous check to its end and returns the report. The report and the lambda
    // outlive the task, which refers to both. After a timeout the expectation has failed and the
    // caller receives a null value.
    json selfCheck(AppModel& appModel)
    {
        std::optional<json> report;
        auto run = [&]() -> QCoro::Task<> {
            auto result = co_await SelfCheck::run(LoopGuard<AppModel>({}, &appModel));
            report = std::move(result);
        };
        auto task = run();
        EXPECT_TRUE(pumpUntil([&] { return report.has_value(); }));
        return report.value_or(json());
    }
};

// A keyring whose writes wait at a gate, so a test can act in the middle of a write-back.
class GatedKeyring : public MemoryKeyring {
public:
    void replace(std::string_view service, std::string_view account, std::string_view secret) override
    {
        // Counted before the gate, so a write that is still held already shows in the count.
        ++writes;
        gate.pass();
        MemoryKeyring::replace(service, account, secret);
    }
    Gate gate;
    // Atomic because a write held at the gate has to wait on another thread than the test, which
    // reads the count meanwhile.
    std::atomic<int> writes = 0;
};

} // namespace

// Keys that do not look like plain names are left out, here "bad-name", "x1", the empty key and
// one of 61 letters. A list gives its length and the shape of its first element only. Depth is cut
// at five levels: the value of "e" lies five below the top and becomes "nested", and so does even
// the bare number inside five arrays.
TEST(ModelDataQualification, ShapesNameKindsNeverValues)
{
    const json value = json::parse(R"({"plan":"pro","used":12.5,"ok":true,"none":null,"bad-name":1,"x1":2,"":3,
        "list":[{"token":"secret"},2],"empty":[],"a":{"b":{"c":{"d":{"e":{"f":1}}}}}})");
    const json expected = json::parse(R"({"plan":"string","used":"number","ok":"boolean","none":"null",
        "list":{"count":2,"firstShape":{"token":"string"}},"empty":{"count":0,"firstShape":"empty"},
        "a":{"b":{"c":{"d":{"e":"nested"}}}}})");
    EXPECT_EQ(ModelDataQualification::describePayloadShape(value, 0), expected);
    EXPECT_EQ(ModelDataQualification::describePayloadShape(json::parse("[[[[[1]]]]]"), 0),
        json::parse(R"({"count":1,"firstShape":{"count":1,"firstShape":{"count":1,"firstShape":{"count":1,
            "firstShape":{"count":1,"firstShape":"nested"}}}}})"));
    EXPECT_EQ(
        ModelDataQualification::describePayloadShape(json::object({ { std::string(61, 'a'), 1 } }), 0), json::object());
}

TEST_F(ModelChecksTest, ConfigTomlIsWrittenOnceAndLeftAlone)
{
    SelfCheck::prepareCodexCheckHome();
    const auto file = AppFiles::baseURL() / "models/codex/config.toml";
    const auto text = fake_tools::readText(file);
    // The length together with the opening lines notices a change anywhere that adds or drops
    // text.
    EXPECT_EQ(text.size(), 85u);
    EXPECT_TRUE(text.starts_with("cli_auth_credentials_store=\"file\"\n[analytics]\n"));
    fake_tools::writeText(file, "mine");
    // Group read is an unusual mark for this file: if the second call wrote it again or reset its
    // permissions, the bit would be likely to disappear.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    SelfCheck::prepareCodexCheckHome();
    EXPECT_EQ(fake_tools::readText(file), "mine");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::group_read, fs::perms::group_read);
}

// A connected or refreshing kind is never disturbed: its probe is left out.
TEST_F(ModelChecksTest, TheSelfCheckLeavesConnectedKindsAlone)
{
    auto& appModel = build();
    auto report = selfCheck(appModel);
    EXPECT_EQ(report["bundle"], "tallyvane") << "the application id, as the desktop entry is named";
    EXPECT_EQ(report["accountsRequested"], false);
    EXPECT_TRUE(report.contains("codexProtocol"));
    EXPECT_TRUE(report.contains("claudeAuthCheck"));
    EXPECT_FALSE(appModel.codex()->pid()) << "the probe stops the server it started";

    // Covers both reasons for leaving a probe out: codex is connected, claude is merely busy.
    appModel.setConnected("codex", true);
    appModel.setModelBusy("claude", true);
    report = selfCheck(appModel);
    EXPECT_FALSE(report.contains("codexProtocol"));
    EXPECT_FALSE(report.contains("claudeAuthCheck"));
    EXPECT_EQ(report["perAppRows"], 0);
}

// Tools installed through npm or nvm are launchers that look for node on the PATH: the version
// probe finds the interpreter beside each tool, Claude's as well as Codex's.
TEST_F(ModelChecksTest, TheVersionProbesFindAnInterpreterBesideTheTool)
{
    const auto bin = home / ".local/bin";
    // Stands in for node. The first line of each tool makes env look up this name on the PATH and
    // pass the tool's path as $1, so starting bin/claude matches *claude and prints the Claude
    // version, while bin/codex falls through to the other branch.
    fake_tools::writeText(bin / "tallyvane-check-node",
        "#!/bin/sh\ncase \"$1\" in\n  *claude) echo '2.1.0 (Claude Code)' ;;\n"
        "  *) echo 'codex-cli 0.50.0' ;;\nesac\n");
    for (const char* name : { "claude", "codex" })
        fake_tools::writeText(bin / name, "#!/usr/bin/env tallyvane-check-node\n");
    for (const char* name : { "tallyvane-check-node", "claude", "codex" })
        fs::permissions(bin / name, fs::perms::owner_all);
    auto& appModel = build();
    const auto report = selfCheck(appModel);
    EXPECT_EQ(report["claude"], "2.1.0 (Claude Code)");
    EXPECT_EQ(report["codex"], "codex-cli 0.50.0");
}

// A failed start of the app server leaves no server running and tells the activity's sentence.
TEST_F(ModelChecksTest, AFailedAppServerStartIsStopped)
{
    signInCodex();
    // The server answers its very first request with an error, so it is already running when the
    // start fails and has to be stopped.
    codexScenario({ { "initialize", { { { "error", { { "code", -32000 }, { "message", "no" } } } } } } });
    auto& appModel = build();
    appModel.start();
    ASSERT_TRUE(pumpUntil([&] { return appModel.state().accountAnalysis.codexMessage.has_value(); }));
    EXPECT_EQ(*appModel.state().accountAnalysis.codexMessage,
        "Daily activity could not refresh. Any retained activity keeps its original timestamp.");
    EXPECT_FALSE(appModel.codex()->pid());
    EXPECT_FALSE(appModel.state().accountAnalysis.codexActivity);
}

// Once the write-back of rotated cookies has begun it finishes, even when collection is switched
// off in the middle: a session half written back would not sign the next probe in.
TEST_F(ModelChecksTest, TheGeminiWriteBackIsNeverLeftHalfWay)
{
    auto gated = std::make_shared<GatedKeyring>();
    keyring = gated;
    serveGemini({ "__Secure-1PSIDTS=one; Domain=.google.com; Path=/; Secure",
        "__Secure-1PSID=two; Domain=.google.com; Path=/; Secure" });
    // Seeded while the gate is open; with the gate closed first, this write would block the test
    // itself.
    GeminiSessionStore(keyring).replaceAll({ { "__Secure-1PSID", "sid", ".google.com", "/", true, std::nullopt } });
    defaults->set("provider.gemini.enabled", { true });
    defaults->set("connectedAccounts", { DefaultsValue::Array { { std::string("gemini") } } });
    const int before = gated->writes;
    gated->gate.close();
    auto& appModel = build();
    appModel.start();
    // One waiting write means the write-back has begun and is held, which is the moment collection
    // is switched off.
    ASSERT_TRUE(pumpUntilSeen([&] { return gated->gate.waiting() == 1; }));
    auto settings = appModel.state().settings;
    settings.models.collect = false;
    appModel.setSettings(settings);
    gated->gate.open();
    // Counted from the value taken after seeding: both writes of the pass must come, though the
    // settings changed during the first.
    ASSERT_TRUE(pumpUntilSeen([&] { return gated->writes == before + 2; }));
    drainEvents();
    const auto cookies = GeminiSessionStore(keyring).cookies();
    std::set<std::string> values;
    for (const auto& cookie : cookies)
        values.insert(cookie.value);
    // The rotated "two" has replaced the seeded "sid" under the same cookie name, and "one" has
    // been added beside it.
    EXPECT_EQ(values, (std::set<std::string> { "one", "two" }));
    EXPECT_FALSE(appModel.state().modelReadings.contains("gemini")) << "a reading of a cancelled pass is dropped";
}
