// The store's connectivity loop against a loopback TLS check page, the "Internet is back"
// notification on a private bus, speed tests with a stand-in tool, the automatic schedule, and
// sleep and wake from a mocked logind.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QDBusMessage>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/ConnectivityCheck.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/LogindSleepWatcher.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"
#include "Tallyvane/Model/LocationPermissionManager.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/StatusItems/DesktopNotifications.h"
#include "Tallyvane/TestSupport/PrivateSessionBus.h"

using namespace tallyvane;
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr const char* kIdentityHost = NetworkIdentity::kGeolocationHost;

// What the check page answers next.
enum class Page { ok, redirect, stall, oversized };

class CheckServer {
public:
    CheckServer()
        : m_server({ ConnectivityCheck::kHost, kIdentityHost })
    {
        m_server.get(ConnectivityCheck::kPath, [this](const httplib::Request&, httplib::Response& response) {
            switch (m_page.load()) {
            case Page::ok:
                response.set_content("<HTML>Success</HTML>", "text/html");
                break;
            case Page::redirect:
                response.set_redirect("https://www.example.org/", 301);
                break;
            case Page::stall:
                // Answers only once released (or after 5 s), long after the client gave up.
                for (int i = 0; i < 500 && !m_released; ++i)
                    std::this_thread::sleep_for(10ms);
                response.set_content("late", "text/plain");
                break;
            case Page::oversized:
                response.set_content(std::string(2'048, 'x'), "application/octet-stream");
                break;
            }
        });
        m_server.get("/json/", [this](const httplib::Request&, httplib::Response& response) {
            if (m_identityFails) {
                response.status = 503;
                return;
            }
            response.set_content(R"({"ip":"192.0.2.7","city":"Bergen","region":"Vestland","country_name":"Norway"})",
                "application/json");
        });
    }
    ~CheckServer() { m_released = true; }
    void answer(Page page) { m_page = page; }
    void failIdentity() { m_identityFails = true; }
    void release() { m_released = true; }
    std::shared_ptr<BoundedHTTP> client()
    {
        auto options = ConnectivityCheck::options(m_server.clientOptions({ ConnectivityCheck::kHost, kIdentityHost }));
        // Long enough for a loopback handshake on a loaded machine; only the stalled page waits it out.
        options.requestTimeout = 2s;
        return std::make_shared<BoundedHTTP>(options);
    }
    std::size_t requests(const std::string& path) const
    {
        std::size_t count = 0;
        for (const auto& request : m_server.requests())
            count += request.path == path;
        return count;
    }
    LoopbackHttpsServer& server() { return m_server; }

private:
    LoopbackHttpsServer m_server;
    std::atomic<Page> m_page { Page::ok };
    std::atomic<bool> m_released { false };
    std::atomic<bool> m_identityFails { false };
};

class ConnectivityTest : public BandwidthModelTest {
protected:
    void SetUp() override
    {
        BandwidthModelTest::SetUp();
        ASSERT_TRUE(m_bus.connected());
        m_storeServices.http = m_check.client();
        m_storeServices.recordInternetCheck = [this](bool success, double milliseconds) {
            m_checks.push_back({ success, milliseconds });
        };
        m_storeServices.notifications = &m_desktop;
    }
    std::vector<std::string> connectivityEvents() const
    {
        std::vector<std::string> details;
        for (const auto& event : m_store->events())
            if (event.kind == "Connectivity")
                details.push_back(event.detail);
        return details;
    }
    // Lets the pass that the clock just started finish its check.
    void awaitChecks(std::size_t count)
    {
        ASSERT_TRUE(pumpUntil([&] { return m_checks.size() >= count; }));
    }

    PrivateSessionBus m_bus;
    DesktopNotifications m_desktop { m_bus.bus() };
    CheckServer m_check;
    std::vector<ConnectivityCheck::Outcome> m_checks;
};

TEST_F(ConnectivityTest, ChecksFailOnRedirectTimeOutAndOversizeAndARecoveryIsAnnounced)
{
    ASSERT_TRUE(m_bus.startMock("notification_daemon", "org.freedesktop.Notifications", root() / "notify.log"));
    store().resume();
    awaitChecks(1);
    // The first success: reachable, logged, identity fetched at once, nothing announced.
    ASSERT_TRUE(pumpUntil([&] { return store().publicAddress() == "192.0.2.7"; }));
    EXPECT_EQ(store().internetAvailable(), true);
    EXPECT_EQ(store().publicLocation(), "Bergen, Vestland, Norway");
    EXPECT_EQ(connectivityEvents(), std::vector<std::string> { "HTTP check reachable" });
    EXPECT_TRUE(m_checks[0].success);
    EXPECT_GE(m_checks[0].milliseconds, 0);
    EXPECT_LT(m_checks[0].milliseconds, 5'000);

    // The next check comes 60 s later; a fresh identity is not fetched within 900 s.
    m_clock.advance(Seconds(59));
    EXPECT_EQ(m_checks.size(), 1u);
    m_clock.advance(Seconds(1));
    awaitChecks(2);
    EXPECT_EQ(m_check.requests("/json/"), 1u);

    // Each of these fails; after a failure the pause is 120 s.
    for (const Page page : { Page::redirect, Page::stall, Page::oversized }) {
        m_check.answer(page);
        const auto before = m_checks.size();
        m_clock.advance(Seconds(before == 2 ? 60 : 120));
        awaitChecks(before + 1);
        EXPECT_FALSE(m_checks.back().success) << static_cast<int>(page);
        EXPECT_EQ(store().internetAvailable(), false);
    }
    EXPECT_EQ(connectivityEvents(), (std::vector<std::string> { "HTTP check reachable", "HTTP check failed" }));
    m_check.release();
    EXPECT_EQ(PrivateSessionBus::read(root() / "notify.log").find("Internet is back"), std::string::npos);

    m_check.answer(Page::ok);
    m_clock.advance(Seconds(119));
    EXPECT_EQ(m_checks.size(), 5u);
    m_clock.advance(Seconds(1));
    awaitChecks(6);
    // A recovery fetches the identity again and announces itself.
    ASSERT_TRUE(pumpUntil([&] { return m_check.requests("/json/") == 2u; }));
    ASSERT_TRUE(pumpUntil([&] {
        return PrivateSessionBus::read(root() / "notify.log").find("Trafficor can reach the internet again.")
            != std::string::npos;
    }));
    const auto log = PrivateSessionBus::read(root() / "notify.log");
    EXPECT_NE(log.find("Internet is back"), std::string::npos) << log;
    EXPECT_EQ(connectivityEvents(),
        (std::vector<std::string> { "HTTP check reachable", "HTTP check failed", "HTTP check reachable" }));
    // Every check reached the page as a HEAD request.
    for (const auto& request : m_check.server().requests()) {
        if (request.path == ConnectivityCheck::kPath) {
            EXPECT_EQ(request.method, "HEAD");
        }
    }
}

TEST_F(ConnectivityTest, RefreshWhileDownRestartsTheLoopAndItsFirstSuccessIsARecovery)
{
    m_check.answer(Page::redirect);
    store().resume();
    awaitChecks(1);
    EXPECT_EQ(store().internetAvailable(), false);
    EXPECT_EQ(store().statusText(), "Internet down");
    // Offline, the identity cannot be looked up: it says so instead of checking all session.
    EXPECT_EQ(store().publicAddress(), "Unavailable");
    EXPECT_EQ(store().publicLocation(), "Unavailable");
    EXPECT_EQ(m_check.requests("/json/"), 0u);

    // Without a notification server nothing is shown, and nothing else changes.
    m_check.answer(Page::ok);
    store().refresh();
    awaitChecks(2);
    ASSERT_TRUE(pumpUntil([&] { return store().publicAddress() == "192.0.2.7"; }));
    EXPECT_EQ(store().statusText(), "Internet online");

    // Suspended, the loops are dropped and nothing starts them but resume.
    store().suspend();
    EXPECT_FALSE(store().identityTaskHeld());
    EXPECT_FALSE(store().automaticTaskHeld());
    store().startTasks();
    store().restartIdentityTask();
    EXPECT_FALSE(store().identityTaskHeld());
    m_clock.advance(Seconds(600));
    drainEvents();
    EXPECT_EQ(m_checks.size(), 2u);
}

// A check that reaches the internet with an identity lookup that fails: both read "Unavailable".
TEST_F(ConnectivityTest, AFailedIdentityLookupReadsUnavailable)
{
    m_check.failIdentity();
    EXPECT_EQ(store().publicAddress(), "Checking");
    store().resume();
    awaitChecks(1);
    EXPECT_EQ(store().internetAvailable(), true);
    ASSERT_TRUE(pumpUntil([&] { return store().publicAddress() != "Checking"; }));
    EXPECT_EQ(store().publicAddress(), "Unavailable");
    EXPECT_EQ(store().publicLocation(), "Unavailable");
}

TEST_F(ConnectivityTest, WithCollectionOffNoLoopStartsAndTheRateIsZero)
{
    auto settings = model().state().settings;
    settings.bandwidth.collect = false;
    model().start();
    model().setSettings(settings);
    store().resume();
    EXPECT_FALSE(store().identityTaskHeld());
    EXPECT_FALSE(store().automaticTaskHeld());
    EXPECT_EQ(store().currentRate(true), 0);
    EXPECT_EQ(store().statusText(), "Collection paused");
}

// A stand-in speedtest-cli: prints the report, fails, or hangs.
class FakeSpeedTest {
public:
    explicit FakeSpeedTest(const fs::path& folder)
        : m_path(folder / "speedtest-cli")
    {
        behave("succeed");
    }
    void behave(const std::string& how)
    {
        std::string body;
        if (how == "succeed")
            body = "echo '{\"download\": 93500000, \"upload\": 41200000, \"ping\": 12.5, "
                   "\"client\": {\"isp\": \"Loopback ISP\"}}'\n";
        else if (how == "fail")
            body = "echo 'No route to the test servers' >&2\nexit 1\n";
        else
            body = "exec sleep 30\n";
        const auto temporary = m_path.string() + ".new";
        std::ofstream(temporary) << "#!/bin/sh\n" << body;
        ::chmod(temporary.c_str(), 0700);
        fs::rename(temporary, m_path);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class SpeedTestTest : public BandwidthModelTest {
protected:
    void SetUp() override
    {
        BandwidthModelTest::SetUp();
        m_tool = std::make_unique<FakeSpeedTest>(root());
        // Starting a shell may take seconds on a loaded machine; only a hang should time out.
        m_storeServices.speedTest = { .tool = m_tool->path(), .timeoutSeconds = 60 };
    }
    void finish()
    {
        ASSERT_TRUE(pumpUntil([&] { return !store().isRunningSpeedTest(); }));
    }

    std::unique_ptr<FakeSpeedTest> m_tool;
};

TEST_F(SpeedTestTest, SuccessFailureHangAndSuspendEachEndWithTheirOwnMessage)
{
    store().runSpeedTest();
    EXPECT_TRUE(store().isRunningSpeedTest());
    store().runSpeedTest(); // refused while one runs
    finish();
    ASSERT_EQ(store().speedTests().size(), 1u);
    EXPECT_DOUBLE_EQ(store().speedTests()[0].downloadMbps, 93.5);
    EXPECT_EQ(store().speedTests()[0].isp, "Loopback ISP");
    EXPECT_FALSE(store().speedTestMessage());
    EXPECT_EQ(file(BandwidthModel::kSpeedTestsFile).size(), 1u);

    m_tool->behave("fail");
    store().runSpeedTest();
    finish();
    EXPECT_EQ(store().speedTests().size(), 1u);
    // The tool's own last error line, not the exit code.
    ASSERT_TRUE(store().speedTestMessage());
    EXPECT_EQ(*store().speedTestMessage(), "Speed test failed: No route to the test servers.");

    m_tool->behave("hang");
    m_storeServices.speedTest.timeoutSeconds = 0.5;
    m_store.reset();
    store().runSpeedTest();
    finish();
    EXPECT_EQ(store().speedTestMessage(), "The request timed out.");

    // Suspended mid-test: the test ends as a pause, not as a time-out.
    m_storeServices.speedTest.timeoutSeconds = 60;
    m_store.reset();
    store().runSpeedTest();
    ASSERT_TRUE(store().isRunningSpeedTest());
    store().suspend();
    finish();
    EXPECT_EQ(store().speedTestMessage(), "Collection paused.");
    store().runSpeedTest(); // suspended: refused
    EXPECT_FALSE(store().isRunningSpeedTest());

    // A success clears the earlier sentence; the list keeps its 100 newest.
    m_tool->behave("succeed");
    store().resume();
    for (int i = 0; i < 101; ++i) {
        store().runSpeedTest();
        finish();
    }
    EXPECT_EQ(store().speedTests().size(), BandwidthModel::kMaxSpeedTests);
    EXPECT_FALSE(store().speedTestMessage());
}

TEST_F(SpeedTestTest, NoAutomaticTestWhileTheInternetLooksDown)
{
    m_defaults->set("automaticSpeedTestsEnabled", { true });
    // No connection and every check failing.
    store().resume();
    ASSERT_TRUE(pumpUntil([&] { return store().internetAvailable() == false; }));
    EXPECT_FALSE(store().internetLooksUp());
    for (int tick = 0; tick < 3; ++tick) {
        m_clock.advance(Seconds(60));
        drainEvents();
        EXPECT_FALSE(store().isRunningSpeedTest());
    }
    EXPECT_TRUE(store().speedTests().empty());
}

TEST_F(SpeedTestTest, AutomaticTestsFollowTheIntervalAndWaitAWholeIntervalAfterAFailure)
{
    CheckServer page;
    m_storeServices.http = page.client();
    m_defaults->set("automaticSpeedTestsEnabled", { true });
    m_defaults->set("speedTestIntervalHours", { 6.0 });
    NetworkIdentity::Connection wired {};
    wired.id = "eth0";
    wired.type = "Ethernet";
    m_storeServices.readConnections = [wired] { return std::vector { wired }; };
    // No result yet: the first tick tests at once.
    store().resume();
    EXPECT_TRUE(store().isRunningSpeedTest());
    finish();
    ASSERT_EQ(store().speedTests().size(), 1u);

    const auto afterTicks = [&](double seconds) {
        m_clock.advance(Seconds(seconds));
        drainEvents();
        return store().isRunningSpeedTest();
    };
    EXPECT_FALSE(afterTicks(5 * 3'600 + 59 * 60)); // 5 h 59 min old
    EXPECT_TRUE(afterTicks(60)); // 6 h old
    finish();
    ASSERT_EQ(store().speedTests().size(), 2u);

    // A failed automatic test: the next attempt waits the whole interval, not one tick.
    m_tool->behave("fail");
    EXPECT_TRUE(afterTicks(6 * 3'600));
    finish();
    EXPECT_TRUE(store().speedTestMessage());
    m_tool->behave("succeed");
    EXPECT_FALSE(afterTicks(60));
    EXPECT_FALSE(afterTicks(6 * 3'600 - 120));
    EXPECT_TRUE(afterTicks(60));
    finish();
    EXPECT_EQ(store().speedTests().size(), 3u);

    // Cleared results: the next tick tests at once.
    store().clearSpeedTests();
    EXPECT_EQ(file(BandwidthModel::kSpeedTestsFile), json::array());
    EXPECT_TRUE(afterTicks(60));
    finish();
}

TEST_F(SpeedTestTest, ReadingsOfTheResultsAndTheHistory)
{
    auto result = [&](double down, double up, double ageSeconds) {
        static int made = 0;
        SpeedTestResult r {};
        r.id = fmt::format("6F1C2A5E-9B0D-4C1E-8F3A-2D7B6E5C4A{:02X}", made++);
        r.timestamp = m_clock.now() - Seconds(ageSeconds);
        r.downloadMbps = down;
        r.uploadMbps = up;
        return r;
    };
    EXPECT_FALSE(store().bestSpeedTest());
    EXPECT_FALSE(store().averageSpeed());
    EXPECT_FALSE(store().latestSampleDate());
    EXPECT_EQ(store().last24HourTotals().downloaded, 0);
    EXPECT_TRUE(store().ratePoints().empty());

    // Newest first, as the store keeps them; writing the cache and reconstructing loads them.
    std::vector<SpeedTestResult> results { result(50, 10, 10), result(40, 20, 20) };
    for (int i = 0; i < 10; ++i)
        results.push_back(result(10, 10, 100 + i));
    results.push_back(result(900, 900, 31 * 86'400.0));
    m_store.reset(); // its writer is done before the file is replaced
    std::ofstream(cache() / BandwidthModel::kSpeedTestsFile) << json(results).dump();
    ASSERT_EQ(store().speedTests().size(), results.size());
    const auto best = store().bestSpeedTest();
    ASSERT_TRUE(best);
    EXPECT_EQ(best->downloadMbps, 50); // ties with the second; the newer wins, the 31-day-old is out
    const auto average = store().averageSpeed();
    ASSERT_TRUE(average);
    EXPECT_DOUBLE_EQ(average->first, (50 + 40 + 8 * 10) / 10.0);
    EXPECT_DOUBLE_EQ(average->second, (10 + 20 + 8 * 10) / 10.0);
}

// logind on a private bus, announcing sleep and wake as the real one does.
class SleepWakeTest : public BandwidthModelTest {
protected:
    void emitPrepareForSleep(bool sleeping)
    {
        auto call = QDBusMessage::createMethodCall(
            "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "EmitSignal");
        call << QString("org.freedesktop.login1.Manager") << QString("PrepareForSleep") << QString("b")
             << QVariantList { sleeping };
        const auto reply = m_bus.bus().call(call);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
    PrivateSessionBus m_bus;
};

TEST_F(SleepWakeTest, PrepareForSleepSuspendsAndSavesAndWakeResumes)
{
    ASSERT_TRUE(m_bus.connected());
    ASSERT_TRUE(m_bus.startMock("logind", "org.freedesktop.login1", root() / "logind.log"));
    LogindSleepWatcher watcher(m_bus.bus());
    ASSERT_TRUE(pumpUntil([&] { return watcher.isActive(); }));
    // Logind's answer to the inhibitor request comes later, through the event loop.
    ASSERT_TRUE(pumpUntil([&] { return watcher.holdsInhibitor(); }));
    m_modelSleep = &watcher;
    m_storeServices.sleep = &watcher;
    model().start();
    store().resume();
    ASSERT_TRUE(store().identityTaskHeld());
    store().flushWrites();
    model().flushWrites();
    fs::remove(cache() / BandwidthModel::kBucketsFile);
    fs::remove(cache() / "traffic.json");

    emitPrepareForSleep(true);
    ASSERT_TRUE(pumpUntil([&] { return store().suspended(); }));
    ASSERT_TRUE(pumpUntil([&] { return !store().events().empty(); }));
    EXPECT_EQ(store().events().back().kind, "Sleep");
    EXPECT_FALSE(store().identityTaskHeld());
    EXPECT_FALSE(watcher.holdsInhibitor()); // released: the sleep goes ahead
    // Saved before the handler returned.
    EXPECT_TRUE(fs::exists(cache() / "traffic.json"));
    store().flushWrites();
    EXPECT_TRUE(fs::exists(cache() / BandwidthModel::kBucketsFile));

    emitPrepareForSleep(false);
    ASSERT_TRUE(pumpUntil([&] { return !store().suspended(); }));
    ASSERT_TRUE(pumpUntil([&] { return store().events().back().kind == "Wake"; }));
    EXPECT_EQ(store().events().back().detail, "Monitoring interval boundary");
    EXPECT_TRUE(store().identityTaskHeld());
    EXPECT_TRUE(model().trafficTask().running());
    // Taken again at wake.
    EXPECT_TRUE(pumpUntil([&] { return watcher.holdsInhibitor(); }));
    // Both go before the watcher they observe.
    m_store.reset();
    m_model.reset();
}

} // namespace
