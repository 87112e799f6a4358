// The status poller against loopback status pages read by the real client, with the loop's time
// on a manual clock.
#include <atomic>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/tests/support/LoopbackHttpsServer.h"
#include "ModelsCore/ProviderStatusClient.h"
#include "Tallyvane/Model/LoopWorkers.h"
#include "Tallyvane/Model/ManualLoopClock.h"
#include "Tallyvane/Model/tests/LoopTestSupport.h"
#include "Tallyvane/ModelsUsage/ProviderStatusPoller.h"

namespace tallyvane {
namespace {

using nlohmann::json;
using Severity = ProviderStatusSeverity;

// The loopback server is set up for the same two hosts, and the client options are made from them,
// so a renamed host follows through to both.
const ProviderStatusPages kPages { "status.codex.example", "status.claude.example", "https://dashboard.example/" };

// Both pages answer what the test last set: a page indicator with no components, a bare status
// code, or silence.
class StatusPages {
public:
    StatusPages()
    {
        server.get("/api/v2/summary.json", [this](const httplib::Request&, httplib::Response& response) {
            // Counted before either early return, so a stalled or failed request counts as served
            // too.
            ++served;
            if (stall) {
                server.stall(response, "{");
                return;
            }
            if (status != 200) {
                response.status = status;
                return;
            }
            response.set_content(json { { "status",
                                            { { "indicator", indicator.load() == 0 ? "none" : words[indicator] },
                                                { "description", "Page says so" } } },
                                     { "components", json::array() } }
                                     .dump(),
                "application/json");
        });
    }

    // Both limits get the same value, so a body that stalls fails the read once `timeout` has
    // passed.
    BoundedHTTP::Options options(std::chrono::milliseconds timeout) const
    {
        auto options = server.clientOptions({ kPages.codexHost, kPages.claudeHost });
        options.requestTimeout = timeout;
        options.resourceTimeout = timeout;
        return options;
    }

    // Indexed by `indicator`. The last word, "grave", is the one the test expects to come out as
    // unknown.
    static constexpr const char* words[] = { "none", "minor", "major", "critical", "grave" };
    LoopbackHttpsServer server { { kPages.codexHost, kPages.claudeHost } };
    std::atomic<int> indicator = 0;
    std::atomic<int> status = 200;
    std::atomic<bool> stall = false;
    std::atomic<int> served = 0;
};

class ProviderStatusPolling : public ::testing::Test {
protected:
    // Call it before passDone(), which reads the poller made here. A second call destroys the
    // first poller and leaves its reference dangling. The permission callback reads `allowed` each
    // time it is asked, so a test can switch it in the middle of a pass, and the fetch callback
    // shares ownership of the client.
    ProviderStatusPoller& poller(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        auto client = std::make_shared<ProviderStatusClient>(clock, pages.options(timeout), kPages);
        m_poller = std::make_unique<ProviderStatusPoller>(ProviderStatusPoller::Services { clock, workers,
            [this] { return allowed; }, [client](std::stop_token stop) { return client->fetchAll(stop); } });
        QObject::connect(m_poller.get(), &ProviderStatusPoller::changed, [this] { ++published; });
        return *m_poller;
    }
    bool passDone()
    {
        return pumpUntil([&] { return !m_poller->passRunning(); });
    }

    StatusPages pages;
    ManualLoopClock clock;
    LoopWorkers workers;
    bool allowed = true;
    int published = 0;

private:
    // Declared last, so it is destroyed before the workers, the clock and the pages it was built
    // with.
    std::unique_ptr<ProviderStatusPoller> m_poller;
};

// The first pass comes from start() alone. Each later one needs the manual clock moved on by a
// full interval, after the page has been given its next word.
TEST_F(ProviderStatusPolling, EveryIndicatorWordReachesTheSnapshotEveryFiveMinutes)
{
    auto& statuses = poller();
    statuses.start();
    // The first row must be 0, the default of `indicator`: start() has already been called when
    // the loop writes it, so another word could come too late for the first pass.
    const std::pair<int, Severity> expected[] = { { 0, Severity::operational }, { 1, Severity::degraded },
        { 2, Severity::partialOutage }, { 3, Severity::majorOutage }, { 4, Severity::unknown } };
    bool first = true;
    for (const auto& [word, severity] : expected) {
        pages.indicator = word;
        if (!first)
            clock.advance(Seconds(ProviderStatusPoller::kIntervalSeconds));
        first = false;
        // The words run from 0 and each pass publishes once, so word 3 is in the snapshot when the
        // count reaches 4.
        ASSERT_TRUE(pumpUntil([&] { return published == word + 1; })) << StatusPages::words[word];
        EXPECT_EQ(statuses.statuses().codex.severity, severity) << StatusPages::words[word];
        EXPECT_EQ(statuses.statuses().claude.severity, severity) << StatusPages::words[word];
        // The page sends its description with every word, so whether a message is there depends on
        // the severity alone.
        EXPECT_EQ(statuses.statuses().claude.message,
            isIncident(severity) ? std::optional<std::string>("Page says so") : std::nullopt);
    }
    EXPECT_EQ(pages.served, 10) << "two pages per pass, one pass per interval";
    // One second short of the interval, the closest whole second at which no pass may start.
    clock.advance(Seconds(ProviderStatusPoller::kIntervalSeconds - 1));
    drainEvents();
    EXPECT_FALSE(statuses.passRunning()) << "no pass before the interval is over";
}

// The short timeout keeps the stalled half of the test quick. The two failures take different
// routes, a complete answer with status 500 and a body that never ends, and both must still
// publish a snapshot.
TEST_F(ProviderStatusPolling, AServerErrorOrATimeOutIsUnknownWithoutACheckTime)
{
    auto& statuses = poller(std::chrono::milliseconds(300));
    pages.status = 500;
    statuses.refreshProviderStatuses();
    ASSERT_TRUE(pumpUntil([&] { return published == 1; }));
    EXPECT_EQ(statuses.statuses().codex,
        ProviderOperationalStatus::unchecked(ProviderKind::codex, "https://status.codex.example/api/v2/summary.json"));
    EXPECT_EQ(statuses.statuses().claude.severity, Severity::unknown);
    // The snapshot has its own time, set even though neither page gave a usable answer.
    EXPECT_TRUE(statuses.statuses().updatedAt);

    pages.status = 200;
    pages.stall = true;
    statuses.refreshProviderStatuses();
    ASSERT_TRUE(pumpUntil([&] { return published == 2; }));
    EXPECT_EQ(statuses.statuses().claude.severity, Severity::unknown);
    EXPECT_FALSE(statuses.statuses().claude.checkedAt);
    pages.server.releaseBodies();
}

// Stalled bodies hold the first pass open for as long as the test needs to suspend it.
TEST_F(ProviderStatusPolling, ASuspensionDropsThePassInFlightAndAResumeStartsANewOne)
{
    auto& statuses = poller();
    pages.stall = true;
    statuses.refreshProviderStatuses();
    statuses.refreshProviderStatuses();
    // One pass asks two pages, so two requests show that it is in flight before it is suspended. A
    // third would belong to a second pass.
    ASSERT_TRUE(pages.server.waitForRequests(2, std::chrono::seconds(5)));
    EXPECT_FALSE(pages.server.waitForRequests(3, std::chrono::milliseconds(300)))
        << "two quick refreshes start one pass";

    statuses.suspendStatusUpdates();
    // The pass counts as over at once, although the server still holds both of its bodies back.
    EXPECT_FALSE(statuses.passRunning());
    statuses.refreshProviderStatuses();
    EXPECT_FALSE(statuses.passRunning()) << "no pass while suspended";

    // Set before the resume, which starts its pass straight away. The old bodies are released only
    // after that, so a late answer to the dropped pass would show up as a second publication.
    pages.stall = false;
    pages.indicator = 2;
    statuses.resumeStatusUpdates();
    EXPECT_TRUE(statuses.passRunning());
    pages.server.releaseBodies();
    ASSERT_TRUE(passDone());
    EXPECT_EQ(published, 1) << "only the pass after the resume publishes";
    EXPECT_EQ(statuses.statuses().codex.severity, Severity::partialOutage);
}

TEST_F(ProviderStatusPolling, WithWarningsOffNothingIsAskedAndTheLastSnapshotStays)
{
    auto& statuses = poller();
    pages.indicator = 1;
    statuses.refreshProviderStatuses();
    ASSERT_TRUE(pumpUntil([&] { return published == 1; }));
    // A copy, so a later change to the poller's snapshot cannot change what it is compared with.
    const auto last = statuses.statuses();

    allowed = false;
    statuses.refreshProviderStatuses();
    EXPECT_FALSE(statuses.passRunning());
    // Still the two requests of the first pass.
    EXPECT_EQ(pages.served, 2);

    // A pass that ends after warnings went off is not applied.
    allowed = true;
    // A word other than the first pass's, so the snapshot would differ if this pass were applied.
    pages.indicator = 3;
    statuses.refreshProviderStatuses();
    // Turned off after the pass has started but before the loop is pumped, so its result arrives
    // with warnings off.
    allowed = false;
    ASSERT_TRUE(passDone());
    EXPECT_EQ(statuses.statuses(), last);

    statuses.stop();
    EXPECT_TRUE(statuses.statusSuspended());
    EXPECT_EQ(statuses.statuses(), last);
}

} // namespace
} // namespace tallyvane
