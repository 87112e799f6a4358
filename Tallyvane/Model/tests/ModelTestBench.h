#pragma once

// A central model wired to the fake provider tools (scripts that speak the tools' protocols), a
// loopback TLS server under the providers' real host names, an in-memory keyring and a
// ManualLoopClock that is also the model's clock, so hours of refresh waits pass in one call.

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryHome.h"
#include "MeterCore/tests/support/TestGate.h"
#include "ModelsCore/tests/FakeTools.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Platform/Qt/SleepNotifier.h"
#include "Tallyvane/Model/AppEvents.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/RuntimeJournal.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"

#include <QTimer>

namespace tallyvane::testing {

class MemoryKeyring : public SecretStore {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_items.find(key(service, account));
        return found == m_items.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void replace(std::string_view service, std::string_view account, std::string_view secret) override
    {
        std::lock_guard lock(m_mutex);
        m_items[key(service, account)] = secret;
    }
    void remove(std::string_view service, std::string_view account) override
    {
        std::lock_guard lock(m_mutex);
        m_items.erase(key(service, account));
    }

private:
    static std::string key(std::string_view service, std::string_view account)
    {
        return std::string(service) + "\n" + std::string(account);
    }
    std::mutex m_mutex;
    std::map<std::string, std::string> m_items;
};

// A gate a server handler waits at until the test opens it.
using Gate = TestGate;

inline const std::vector<std::string> kProviderHosts { "chatgpt.com", "api.anthropic.com", "gemini.google.com" };

class ModelTestBench : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        home = root() / "home";
        codexHome = root() / "codex";
        std::filesystem::create_directories(codexHome);
        saveEnvironment("CODEX_HOME", codexHome.string());
        saveEnvironment("CLAUDE_CONFIG_DIR", "");
        installTool("fake-codex", "codex");
        installTool("fake-claude", "claude");
        codexScenario({});
        defaults = std::make_unique<DefaultsStore>(root() / "config" / "defaults.json");
    }
    void TearDown() override
    {
        model.reset();
        journal.reset();
        for (const auto& [name, value] : m_savedEnvironment) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        TemporaryHome::TearDown();
    }

    void saveEnvironment(const std::string& name, const std::string& value)
    {
        if (!m_savedEnvironment.contains(name)) {
            const char* old = std::getenv(name.c_str());
            m_savedEnvironment[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    void installTool(const std::string& script, const std::string& name) const
    {
        // The tools live with the provider clients' tests.
        const auto source
            = std::filesystem::path(TALLYVANE_TEST_DATA).parent_path().parent_path().parent_path().parent_path()
            / "ModelsCore/tests/data/tools" / script;
        const auto target = home / ".local/bin" / name;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    }

    // What the fake app server answers; the daily activity validates unless replaced.
    void codexScenario(nlohmann::json replies)
    {
        if (!replies.contains("account/usage/read"))
            replies["account/usage/read"] = {
                { { "result", { { "dailyUsageBuckets", { { { "startDate", "2023-11-13" }, { "tokens", 12 } } } } } } }
            };
        fake_tools::writeText(codexHome / "scenario.json", nlohmann::json { { "replies", replies } }.dump());
    }
    void signInCodex() const
    {
        fake_tools::writeText(
            codexHome / "auth.json", R"({"tokens":{"access_token":"codex-secret-token","account_id":"acct"}})");
    }

    void serveCodexUsage(int status)
    {
        std::lock_guard lock(m_serverMutex);
        m_codexStatus = status;
    }

    void startServer()
    {
        server.get("/backend-api/wham/usage", [this](const httplib::Request&, httplib::Response& response) {
            codexGate.pass();
            std::lock_guard lock(m_serverMutex);
            response.status = m_codexStatus;
            response.set_content(m_codexStatus == 200 ? kCodexUsage : "{}", "application/json");
        });
        server.get("/api/oauth/usage", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"five_hour":{"utilization":42,"resets_at":"2026-12-12T20:00:00.5+00:00"},)"
                                 R"("seven_day":{"utilization":17}})",
                "application/json");
        });
    }

    // The Gemini usage page and batch call: 25 % of five hours, 50 % of the week; each answer
    // sets the given cookies.
    void serveGemini(std::vector<std::string> setCookies)
    {
        server.get("/usage", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<script>{"cfb2h": "b", "FdrFJe":"-1", "SNlM0e":"AB"};</script>)", "text/html");
        });
        server.post(
            "/_/BardChatUi/data/batchexecute", [setCookies](const httplib::Request&, httplib::Response& response) {
                using nlohmann::json;
                const json payload = json::array({ nullptr,
                    json::array({ json::array({ nullptr, 0.25, 1, json::array({ json::array({ 1'700'100'000 }) }) }),
                        json::array({ nullptr, 0.5, 2, json::array({ json::array({ 1'700'500'000 }) }) }) }) });
                for (const auto& cookie : setCookies)
                    response.set_header("Set-Cookie", cookie);
                response.set_content(")]}'\n\n1\n"
                        + json::array({ json::array({ "wrb.fr", "jSf9Qc", payload.dump(), nullptr }) }).dump() + "\n",
                    "application/json");
            });
    }

    AppModel& build()
    {
        startServer();
        std::filesystem::create_directories(cache());
        journal = std::make_unique<RuntimeJournal>(cache(), clock, SystemLog {});
        ModelServices models;
        models.http = server.clientOptions(kProviderHosts);
        models.claude.settleDelay = std::chrono::milliseconds(20);
        models.claude.deadline = std::chrono::seconds(10);
        if (recordPages)
            models.openPage = [this](const std::string& url) { opened.push_back(url); };
        model = std::make_unique<AppModel>(AppModelServices { .defaults = *defaults,
            .journal = *journal,
            .events = events,
            .clock = clock,
            .loopClock = clock,
            .sleep = &sleep,
            .keys = keyring,
            .models = models });
        return *model;
    }

    std::filesystem::path cache() const { return root() / "data" / "Skyloam" / "cache"; }

    // Every journal line as written, one JSON object each.
    std::vector<nlohmann::json> journalLines() const { return fake_tools::readLog(cache() / "runtime-events.jsonl"); }
    // "event provider trigger" of the refresh lines of one kind, in order.
    std::vector<std::string> refreshes(const std::string& kind) const
    {
        std::vector<std::string> lines;
        for (const auto& line : journalLines())
            if (line.value("provider", "") == kind)
                lines.push_back(line["event"].get<std::string>() + " " + line.value("trigger", ""));
        return lines;
    }
    // pumpUntil for a condition another thread changes without posting to the event loop.
    static bool pumpUntilSeen(const std::function<bool()>& done)
    {
        QTimer tick;
        tick.start(5);
        return pumpUntil(done);
    }
    // Runs the event loop until the kind's journal holds `count` lines.
    bool awaitRefreshes(const std::string& kind, std::size_t count)
    {
        return pumpUntil([&] { return refreshes(kind).size() >= count; });
    }

    static constexpr const char* kCodexUsage = R"({"plan_type":"plus","rate_limit":{"allowed":true,
        "primary_window":{"used_percent":42,"limit_window_seconds":18000,"reset_at":1700010000},
        "secondary_window":{"used_percent":17,"limit_window_seconds":604800,"reset_at":1700500000}}})";

    std::filesystem::path home;
    std::filesystem::path codexHome;
    ManualLoopClock clock { dateFromUnixSeconds(1'700'000'000) };
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    std::unique_ptr<DefaultsStore> defaults;
    AppEvents events;
    SleepNotifier sleep;
    LoopbackHttpsServer server { kProviderHosts };
    Gate codexGate;
    // Pages the model opened; off, the model hands them to xdg-open on PATH.
    bool recordPages = true;
    std::vector<std::string> opened;
    std::unique_ptr<RuntimeJournal> journal;
    std::unique_ptr<AppModel> model;

private:
    std::mutex m_serverMutex;
    int m_codexStatus = 200;
    std::map<std::string, std::optional<std::string>> m_savedEnvironment;
};

} // namespace tallyvane::testing
