/*
 * Checks the network probe from its single steps up to the whole path: reading the router out of a
 * route table, timing a TCP connect, timing a name lookup, and probePath, which joins the three
 * and stamps the result with a clock. A step that fails yields an empty optional, so the tests
 * compare with nullopt. Lookup and path tests fill an OverviewProbeTargets with local addresses,
 * ports and lookup functions, which makes each outcome repeatable without an outside network. One
 * test builds a link between network namespaces and cuts it, and the last compares the standard
 * targets with the host table without probing.
 */
#include "Tallyvane/Overview/Page/NetworkPathProbe.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/Clock.h"
#include "MeterCore/OutsideHosts.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"
#include "Tallyvane/Overview/Page/ConnectionLine.h"
#include "Tallyvane/Overview/Page/tests/OverviewProbeTestSupport.h"

namespace tallyvane {
namespace {

using namespace std::chrono_literals;

// Goes in front of the rows of every case, so the parser has to pass over a heading line first;
// the empty table is this line alone.
const std::string kRouteHeader
    = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase {
    const char* name;
    std::string rows;
    // Empty where the rows name no usable router.
    std::optional<std::string> router;
};

TEST(NetworkPathProbe, FindsTheRouterOfTheDefaultRoute)
{
    // In the flags, 1 means the route is up and 2 that it has a gateway, so a usable default route
    // carries 0003; 0002 is down and 0001 has no gateway. Metric 100 beats 600 although its row
    // comes second. The nine digits in the last garbage row must not be cut to eight, which would
    // give 192.168.1.1.
    const std::vector<RouteCase> cases {
        { "a home network",
            "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "wlp2s0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n",
            "192.168.1.1" },
        { "the lowest metric wins, whatever the order",
            "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
            "enp3s0\t00000000\tFE00000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
            "10.0.0.254" },
        { "no default route", "enp3s0\t0000000A\t00000000\t0001\t0\t0\t100\t000000FF\t0\t0\t0\n", std::nullopt },
        { "a default route that is down", "enp3s0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
            std::nullopt },
        { "a default route without a gateway (point to point)",
            "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", std::nullopt },
        { "garbage in the fields",
            "x\t00000000\tZZZZZZZZ\t0003\t0\t0\t1\n"
            "y\t00000000\t0101A8C0\t0003\t0\t0\tlots\n"
            "z\t00000000\t0101A8C0A\t0003\t0\t0\t1\n",
            std::nullopt },
        { "an empty table", "", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(NetworkPathProbe::routerAddress(kRouteHeader + testCase.rows), testCase.router);
    }
}

TEST(NetworkPathProbe, TimesTcpConnectsAndGivesUpOnTheRest)
{
    const LoopbackPort open(LoopbackPort::Mode::listening);
    const LoopbackPort closed(LoopbackPort::Mode::closed);
    const auto opened = NetworkPathProbe::connectTime("127.0.0.1", open.port(), 1'500ms, {});
    // Stops the test here on failure, since the next two lines dereference the optional.
    ASSERT_TRUE(opened.has_value());
    EXPECT_GE(*opened, 0.0);
    EXPECT_LT(*opened, 1'500.0);
    EXPECT_EQ(NetworkPathProbe::connectTime("::1", open.port(), 1'500ms, {}), std::nullopt) << "listens on IPv4 only";
    EXPECT_EQ(NetworkPathProbe::connectTime("127.0.0.1", closed.port(), 1'500ms, {}), std::nullopt);
    EXPECT_EQ(NetworkPathProbe::connectTime("localhost", open.port(), 1'500ms, {}), std::nullopt)
        << "only address literals are connected to, so no lookup can hang it";
    // An empty address is no literal either and ends the same way, without a time.
    EXPECT_EQ(NetworkPathProbe::connectTime("", open.port(), 1'500ms, {}), std::nullopt);
}

TEST(NetworkPathProbe, AConnectThatNeverCompletesEndsAtItsTimeOut)
{
    // A full accept queue makes the kernel drop further handshakes: the connect hangs.
    const LoopbackPort full(LoopbackPort::Mode::listening, 0);
    // Three connects take up the places in the accept queue, as nothing here accepts them. Their
    // results are not checked: the early ones may complete and the later ones may already time
    // out.
    std::vector<std::optional<double>> fillers;
    for (int i = 0; i < 3; ++i)
        fillers.push_back(NetworkPathProbe::connectTime("127.0.0.1", full.port(), 200ms, {}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NetworkPathProbe::connectTime("127.0.0.1", full.port(), 300ms, {}), std::nullopt);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 10 ms for timer rounding below the 300 ms time-out and shows that the
    // connect really waited instead of being refused at once. The upper bound is wide so that a
    // busy machine does not fail the test.
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 3s);
}

TEST(NetworkPathProbe, TheLookupIsTimedAndBounded)
{
    OverviewProbeTargets targets;
    // Holds for all three lookups below, and the bounds at the end are measured against it.
    targets.lookupTimeout = 300ms;
    targets.lookupName = "localhost"; // from the hosts file: nothing leaves the machine
    // No lookup function is set yet, so this call takes the probe's own way of resolving a name.
    const auto system = NetworkPathProbe::dnsTime(targets, {});
    ASSERT_TRUE(system.has_value());
    EXPECT_GE(*system, 0.0);

    std::vector<std::string> asked;
    targets.lookupName = "name.example";
    // Replaces the resolver and reports failure. A lookup that fails quickly must give no time at
    // all, not a short one, and the name must arrive unchanged and be asked for just once.
    targets.lookup = [&](const std::string& name) {
        asked.push_back(name);
        return false;
    };
    EXPECT_EQ(NetworkPathProbe::dnsTime(targets, {}), std::nullopt);
    EXPECT_EQ(asked, std::vector<std::string> { "name.example" });

    // A resolver that hangs costs the probe its time-out only; the lookup thread ends later.
    auto release = std::make_shared<std::latch>(1);
    // Both latches are shared pointers captured by value, because the lookup thread is still using
    // them after dnsTime has returned.
    auto finished = std::make_shared<std::latch>(1);
    targets.lookup = [release, finished](const std::string&) {
        release->wait();
        finished->count_down();
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NetworkPathProbe::dnsTime(targets, {}), std::nullopt);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 3s);
    // The order matters: the thread waits on release before it counts finished down, so waiting
    // first would block forever. Waiting for finished also keeps the test from ending while the
    // lookup is still held.
    release->count_down();
    finished->wait();
}

TEST(NetworkPathProbe, TriesTheRouterPortsInTurn)
{
    const auto folder = makeTemporaryFolder("path-probe-");
    const auto routes = folder / "route";
    // The stream is a temporary, closed at the end of this statement, so the rows are on disk
    // before the probe opens the file.
    std::ofstream(routes) << loopbackRouteTable();
    const LoopbackPort refusing(LoopbackPort::Mode::closed);
    const LoopbackPort answering(LoopbackPort::Mode::listening);

    OverviewProbeTargets targets;
    targets.routeTable = routes;
    // The refusing port comes first, so a router time can only come from going on to the second
    // one.
    targets.routerPorts = { refusing.port(), answering.port() };
    targets.internetAddress = "127.0.0.1";
    targets.internetPort = answering.port();
    targets.lookup = [](const std::string&) { return true; };
    const ManualClock clock(dateFromUnixSeconds(1'800'000'000));

    const auto path = NetworkPathProbe::probePath(targets, clock, {});
    EXPECT_EQ(path.gateway, "127.0.0.1");
    EXPECT_TRUE(path.routerMs.has_value()) << "the second port answered";
    EXPECT_TRUE(path.internetMs.has_value());
    EXPECT_TRUE(path.dnsMs.has_value());
    // The time comes from the clock passed in, which stands still, so it can be compared exactly.
    EXPECT_EQ(path.time, clock.now());

    // Now every step fails, yet the gateway is still reported: it comes from the route table and
    // does not depend on the router answering.
    targets.routerPorts = { refusing.port() };
    targets.internetPort = refusing.port();
    targets.lookup = [](const std::string&) { return false; };
    const auto failing = NetworkPathProbe::probePath(targets, clock, {});
    EXPECT_EQ(failing.gateway, "127.0.0.1");
    EXPECT_EQ(failing.routerMs, std::nullopt);
    EXPECT_EQ(failing.internetMs, std::nullopt);
    EXPECT_EQ(failing.dnsMs, std::nullopt);

    // A route table that cannot be opened reads as no router rather than as an error.
    targets.routeTable = folder / "missing";
    EXPECT_EQ(NetworkPathProbe::probePath(targets, clock, {}).gateway, std::nullopt);
    std::filesystem::remove_all(folder);
}

// A real link whose far end goes away: the router is not "often normal" silence but a link
// without carrier, and the line says so in red.
TEST(NetworkPathProbe, ALinkWithoutCarrierReadsNoLink)
{
    std::string whyNot;
    const auto namespaces = NetworkNamespaces::create(whyNot);
    // Creating namespaces can be refused by the system, in which case the test is skipped with the
    // reason given.
    if (!namespaces)
        GTEST_SKIP() << whyNot;
    namespaces->routeClientOut();
    OverviewProbeTargets targets;
    // Network namespaces belong to a thread, and /proc/net shows that of the process's main
    // thread, so the table is read through the calling thread's own entry.
    targets.routeTable = "/proc/thread-self/net/route";
    targets.routerPorts = { 9 };
    targets.internetAddress = NetworkNamespaces::kServerAddress;
    targets.internetPort = 9;
    targets.connectTimeout = 500ms;
    targets.lookup = [](const std::string&) { return false; };
    const ManualClock clock(dateFromUnixSeconds(1'800'000'000));
    const auto line = [&] {
        // The guard lives until the lambda returns, so both the probe and the building of the hops
        // run inside the client's namespace.
        NetworkNamespaces::Inside client(namespaces->client());
        return ConnectionLine::hops(NetworkPathProbe::probePath(targets, clock, {}), std::nullopt);
    };

    // Taken before the cut as a control: without it, a line that always read "no link" would pass.
    const auto linked = line();
    ASSERT_EQ(linked.size(), 4u);
    EXPECT_EQ(linked[1].label, "Router");
    EXPECT_NE(linked[1].value, "no link") << "the far end refuses port 9, but the link carries";

    namespaces->setServerLink(false);
    const auto cut = line();
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[1].value, "no link");
    EXPECT_EQ(cut[1].color, ConnectionLine::HopColor::red);
    EXPECT_EQ(ConnectionLine::spokenLabel(cut).find("often normal"), std::string::npos)
        << ConnectionLine::spokenLabel(cut);
}

// README.md and PRIVACY.md list the host table (MeterCore's tests hold them to it), so a place the
// probes reach that the table lacks would leave the machine untold.
TEST(NetworkPathProbe, EveryPlaceTheStandardProbesReachIsInTheHostTable)
{
    const auto table = OutsideHosts::all();
    // Compares whole strings, so a host listed in another spelling counts as lacking.
    const auto listed = [&table](const std::string& host) { return std::ranges::find(table, host) != table.end(); };
    const auto targets = OverviewProbeTargets::standard();
    EXPECT_TRUE(listed(targets.internetAddress)) << targets.internetAddress;
    EXPECT_TRUE(listed(targets.lookupName)) << targets.lookupName;
    // Without this the loop below would pass on an empty list, having checked nothing.
    ASSERT_FALSE(targets.statusPages.empty());
    for (const auto& page : targets.statusPages)
        EXPECT_TRUE(listed(page.host)) << page.host;
}

} // namespace
} // namespace tallyvane
