/*
 * Checks when OverviewProbes probes again, what it stores and how a refresh ends, with loopback
 * servers in place of the network. The fixture fills a set of targets; a test changes them first,
 * then builds the probes from them and a clock it moves with advance(). Lookups run on workers and
 * the outcome arrives through then(), so the tests turn the event loop until a result is there.
 * Latches and a gate hold a lookup at a known point, which keeps a refresh running while it is
 * examined.
 */
#include "Tallyvane/Overview/Page/OverviewProbes.h"
#include "Tallyvane/Overview/Page/StatusPageProbe.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <optional>
#include <string>

#include <time.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "MeterCore/tests/support/TestGate.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/Overview/Page/tests/OverviewProbeTestSupport.h"

namespace tallyvane {
namespace {

using namespace std::chrono_literals;

// The probes over loopback only: both status pages, a route table whose router is 127.0.0.1, a
// listener as the internet hop and a lookup the test answers.
class ProbeRefresh : public ::testing::Test {
protected:
    ProbeRefresh()
        : server({ "status.claude.com", "status.openai.com" })
        , folder(makeTemporaryFolder("overview-probes-"))
    {
        // The handler holds its own reference to the status and reads it at each request, so a
        // test can switch both pages to 500 after this registration.
        server.get("/api/v2/summary.json", [status = pageStatus](const httplib::Request&, httplib::Response& response) {
            response.status = *status;
            response.set_content(
                R"({"status":{"indicator":"none","description":"All Systems Operational"}})", "application/json");
        });
        // The stream is a temporary: it closes at the end of this statement, so the table is fully
        // written before a probe reads it.
        std::ofstream(folder / "route") << loopbackRouteTable();
        targets = OverviewProbeTargets::standard();
        targets.statusOptions = server.clientOptions({ "status.claude.com", "status.openai.com" });
        targets.routeTable = folder / "route";
        // One listener serves as router and internet hop. Nothing accepts its connections; the
        // kernel completes them within the backlog of 16.
        targets.routerPorts = { listener.port() };
        targets.internetAddress = "127.0.0.1";
        targets.internetPort = listener.port();
        targets.lookupTimeout = 2s;
        // Captures the counter by shared pointer instead of the fixture, so a lookup still on its
        // worker keeps the counter alive.
        targets.lookup = [lookups = lookups](const std::string&) {
            ++*lookups;
            return true;
        };
    }
    ~ProbeRefresh() override { std::filesystem::remove_all(folder); }

    // Runs one refresh to its end on the event loop.
    std::optional<bool> refresh(OverviewProbes& probes)
    {
        // Empty means not finished yet, which a plain bool could not tell from a refresh that
        // stored nothing (false).
        auto result = std::make_shared<std::optional<bool>>();
        probes.refresh().then([result](bool stored) { *result = stored; });
        pumpUntil([&] { return result->has_value(); });
        return *result;
    }

    std::shared_ptr<std::atomic<int>> pageStatus = std::make_shared<std::atomic<int>>(200);
    LoopbackHttpsServer server;
    LoopbackPort listener { LoopbackPort::Mode::listening };
    std::filesystem::path folder;
    std::shared_ptr<std::atomic<int>> lookups = std::make_shared<std::atomic<int>>(0);
    OverviewProbeTargets targets;
    ManualLoopClock clock;
};

// Refreshes at 0, 30, 90 and 690 s. The path is probed at 0, 90 and 690 s, the pages only at 0 and
// 690 s, so the page requests add up to 2, 2, 2 and 4.
TEST_F(ProbeRefresh, ProbesOnlyWhatIsDue)
{
    OverviewProbes probes(clock, targets);
    EXPECT_TRUE(probes.providers().empty());
    EXPECT_FALSE(probes.path().has_value());

    EXPECT_EQ(refresh(probes), true) << "the first refresh runs both probes";
    ASSERT_EQ(probes.providers().size(), 2U);
    EXPECT_EQ(probes.providers()[0].name, "Anthropic");
    EXPECT_EQ(probes.providers()[0].level, ProviderStatus::Level::ok);
    ASSERT_TRUE(probes.path().has_value());
    EXPECT_EQ(probes.path()->gateway, "127.0.0.1");
    // Asks whether each time was measured, not how long it was: a loopback time near 0 ms counts
    // too.
    EXPECT_TRUE(probes.path()->routerMs && probes.path()->internetMs && probes.path()->dnsMs);
    EXPECT_EQ(probes.providersAt(), clock.now());
    EXPECT_EQ(probes.pathAt(), clock.now());
    EXPECT_FALSE(probes.running());
    EXPECT_EQ(server.requests().size(), 2U);

    clock.advance(30s);
    EXPECT_EQ(refresh(probes), false) << "nothing is due after 30 s";
    EXPECT_FALSE(probes.running());

    clock.advance(60s);
    // Read after the clock moved but before the refresh, so it still holds the time of the first
    // one.
    const Date providersAt = probes.providersAt();
    EXPECT_EQ(refresh(probes), true) << "90 s after the first: the path only";
    EXPECT_EQ(probes.providersAt(), providersAt);
    EXPECT_EQ(probes.pathAt(), clock.now());
    EXPECT_EQ(probes.path()->time, clock.now());
    EXPECT_EQ(server.requests().size(), 2U);
    // One lookup per path probe: at 0 s and at 90 s.
    EXPECT_EQ(*lookups, 2);

    clock.advance(600s);
    EXPECT_EQ(refresh(probes), true);
    EXPECT_EQ(server.requests().size(), 4U) << "the pages again after more than 600 s";
}

TEST_F(ProbeRefresh, ASecondCallWhileOneRunsChangesNothing)
{
    auto release = std::make_shared<std::latch>(1);
    targets.lookup = [release](const std::string&) {
        release->wait();
        return true;
    };
    OverviewProbes probes(clock, targets);
    auto first = std::make_shared<std::optional<bool>>();
    probes.refresh().then([first](bool stored) { *first = stored; });
    EXPECT_TRUE(probes.running());
    // This call must return within the 2 s lookupTimeout, counted from the first refresh; later
    // the first would end by itself and the two checks below would fail.
    EXPECT_EQ(refresh(probes), false);
    EXPECT_TRUE(probes.running());
    EXPECT_FALSE(first->has_value());
    release->count_down();
    pumpUntil([&] { return first->has_value(); });
    EXPECT_EQ(*first, true);
    EXPECT_FALSE(probes.running());
}

TEST_F(ProbeRefresh, WithoutAnyNetworkThePathIsStillStored)
{
    // Bound without listening, it keeps the port taken for the whole test, so no other program can
    // answer there.
    const LoopbackPort refusing(LoopbackPort::Mode::closed);
    // Opening truncates the fixture's table; with the heading alone there is no default route and
    // so no gateway.
    std::ofstream(folder / "route") << "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    targets.internetPort = refusing.port();
    targets.lookup = [](const std::string&) { return false; };
    *pageStatus = 500;
    OverviewProbes probes(clock, targets);

    EXPECT_EQ(refresh(probes), true);
    ASSERT_TRUE(probes.path().has_value());
    // What could not be measured is stored as missing, together with the time of the attempt.
    EXPECT_EQ(*probes.path(), (NetworkPath { std::nullopt, std::nullopt, std::nullopt, std::nullopt, clock.now() }));
    ASSERT_EQ(probes.providers().size(), 2U);
    EXPECT_EQ(probes.providers()[1], StatusPageProbe::unavailable("OpenAI", "https://status.openai.com"));
}

TEST_F(ProbeRefresh, AHungLookupDoesNotKeepTheProbesRunning)
{
    // Once stuck for good, a resolver must not leave every later refresh returning at once.
    auto release = std::make_shared<std::latch>(1);
    auto finished = std::make_shared<std::latch>(2); // one lookup per path probe
    // Both refreshes here end only by this timeout, so it is cut from 2 s to keep the test short.
    targets.lookupTimeout = 200ms;
    targets.lookup = [release, finished](const std::string&) {
        release->wait();
        finished->count_down();
        return true;
    };
    OverviewProbes probes(clock, targets);
    EXPECT_EQ(refresh(probes), true);
    EXPECT_FALSE(probes.running());
    EXPECT_EQ(probes.path()->dnsMs, std::nullopt);
    // Enough for the path but not for the pages, which wait more than 600 s.
    clock.advance(61s);
    EXPECT_EQ(refresh(probes), true) << "the next path probe runs";
    release->count_down();
    // Returns once two lookups have got past the latch. Had the second refresh started none, the
    // count would stay at 1 and the test would hang here.
    finished->wait();
}

TEST_F(ProbeRefresh, TheMainThreadNeverWaitsForAProbe)
{
    // The lookup waits on its worker until the test opens the gate; the main thread goes on.
    auto gate = std::make_shared<TestGate>();
    targets.lookup = [gate](const std::string&) {
        gate->pass();
        return true;
    };
    OverviewProbes probes(clock, targets);
    // Runs before the gate closes, so starting the workers is not part of the measured time.
    ASSERT_EQ(refresh(probes), true) << "a first refresh starts the workers";
    clock.advance(601s);
    gate->close();

    auto result = std::make_shared<std::optional<bool>>();
    // Time the main thread spent working, not time it was made to wait by other programs (the
    // machine running the tests may be busy).
    double longest = 0;
    const auto threadMilliseconds = [] {
        timespec now {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    // Keeps the longest single step, not the sum, so the thousand turns below do not add up
    // towards the bound.
    const auto timed = [&](const auto& step) {
        const double start = threadMilliseconds();
        step();
        longest = std::max(longest, threadMilliseconds() - start);
    };
    // Handles what is pending and returns without waiting for more, so the loops below keep
    // checking their conditions.
    const auto turn = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    timed([&] { probes.refresh().then([result](bool stored) { *result = stored; }); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (gate->waiting() == 0 && std::chrono::steady_clock::now() < deadline)
        timed(turn);
    // The lookup is held by now; these turns give a result that comes too early the chance to
    // show. They have to fit in the 2 s lookupTimeout.
    for (int i = 0; i < 1'000; ++i)
        timed(turn);
    EXPECT_FALSE(result->has_value()) << "the refresh waits for its lookup";
    gate->open();
    while (!result->has_value() && std::chrono::steady_clock::now() < deadline)
        timed(turn);
    // If the deadline passed first, the result is still empty, which does not equal true, so the
    // test fails instead of hanging.
    ASSERT_EQ(*result, true);
    RecordProperty("longestMainThreadSliceMs", std::to_string(longest));
    // A probe run on the main thread would hold it until the gate opens (never: the test would
    // hang). Idle turns of the event loop alone reach a few milliseconds of CPU on a busy machine,
    // so the bound only catches work of that order done on the main thread.
    EXPECT_LT(longest, 20.0);
}

TEST_F(ProbeRefresh, DroppingTheProbesMidRefreshEndsIt)
{
    auto release = std::make_shared<std::latch>(1);
    targets.lookup = [release](const std::string&) {
        release->wait();
        return true;
    };
    auto result = std::make_shared<std::optional<bool>>();
    {
        OverviewProbes probes(clock, targets);
        probes.refresh().then([result](bool stored) { *result = stored; });
        // Both pages have been asked, so the refresh is under way when the probes go at the end of
        // the block.
        pumpUntil([&] { return server.requests().size() >= 2; });
        release->count_down();
    }
    // The continuation still runs after the probes are gone, with false; the result therefore
    // lives outside their block.
    pumpUntil([&] { return result->has_value(); });
    EXPECT_EQ(*result, false);
}

} // namespace
} // namespace tallyvane
