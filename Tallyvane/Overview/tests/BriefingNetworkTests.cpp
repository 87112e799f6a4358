/*
 * Checks the network part of the briefing: traffic totals, the verdict, internet checks and the
 * application lists. A test fills a FakeStores with byte counts, checks or rows, calls build() and
 * compares the result. Much turns on windows measured from stores.now, 14:30: today since
 * midnight, yesterday up to the same time of day, the last hour and the last 24 hours. An entry
 * exactly on an edge tells which side of the window is open.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;
using Tone = OverviewBriefing::Tone;

// The arguments come in another order than the fields. A failed check also gets the 20 ms default,
// so latency figures have to leave failures out by the success flag, as the five failures at the
// end of CheckWindowsAndLatencies expect.
InternetCheck check(Date time, bool success, double milliseconds = 20)
{
    return { time, milliseconds, success };
}

TEST(BriefingNetwork, TrafficTotalsAndHourSlots)
{
    FakeStores stores;
    const auto now = stores.now; // 14:30
    const auto midnight = local(2026, 6, 10, 0);
    stores.bytes(now - hours(24), 1); // slot 0; not today
    stores.bytes(midnight - hours(24) + hours(3), 10); // yesterday by now
    stores.bytes(now - hours(24) + Seconds(60), 20); // yesterday after this time of day
    stores.bytes(midnight, 100, 5); // today, slot 9
    stores.bytes(now - Seconds(600), 1000); // last hour, slot 23
    stores.bytes(now + Seconds(30), 7); // today, last hour, no slot
    const auto brief = stores.build();
    EXPECT_EQ(brief.bytesToday, 1112);
    EXPECT_EQ(brief.bytesYesterdayByNow, 10);
    EXPECT_EQ(brief.lastHourBytes, 1007);
    ASSERT_EQ(brief.trafficHours.size(), 24u);
    EXPECT_EQ(brief.trafficHours[0], 21);
    EXPECT_EQ(brief.trafficHours[9], 105);
    EXPECT_EQ(brief.trafficHours[23], 1000);
    EXPECT_EQ(brief.networkVerdict, (OverviewBriefing::Verdict { "Busier than yesterday", Tone::warn }));
    // The timeline uses today's clock hours instead of the rolling slots: 1000 bytes at 14:20 and
    // 7 at 14:30:30 share the 14:00 point, and hours without traffic have no point.
    EXPECT_EQ(brief.timeline.network,
        (std::vector<OverviewBriefing::TimePoint> { { midnight, 105 }, { local(2026, 6, 10, 14), 1007 } }));
}

TEST(BriefingNetwork, VerdictAgainstYesterday)
{
    // Both counts are placed at 08:00, before 14:30, so they are compared whole. 201 against 100
    // is busier, exactly twice is still a little busier, and equal counts take the quieter
    // wording. With nothing from yesterday there is no comparison, just "Normal".
    const struct {
        double today;
        double yesterday;
        std::optional<bool> internet;
        OverviewBriefing::Verdict verdict;
        bool loading = false;
        bool sampled = false; // this run has an interface reading
    } cases[] = {
        { 0, 0, std::nullopt, { "Waiting for traffic", Tone::plain } },
        // Readings that moved nothing end the wait.
        { 0, 0, std::nullopt, { "No traffic today", Tone::plain }, false, true },
        { 1, 0, std::nullopt, { "Normal", Tone::good }, false, true },
        { 1, 0, std::nullopt, { "Normal", Tone::good } },
        { 200, 100, true, { "Normal \u00b7 a little busier than yesterday", Tone::good } },
        { 201, 100, std::nullopt, { "Busier than yesterday", Tone::warn } },
        { 100, 100, std::nullopt, { "Normal \u00b7 quieter than yesterday", Tone::good } },
        { 100, 100, false, { "Internet down", Tone::bad } },
        // While the stored history loads, this run's bytes are not the day's: no comparison.
        { 201, 100, std::nullopt, { "Waiting for traffic", Tone::plain }, true },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        stores.internetAvailable = c.internet;
        stores.historyLoading = c.loading;
        if (c.sampled)
            stores.history.append({ .time = local(2026, 6, 10, 14), .download = 0, .upload = 0 });
        // A zero in the table stores no entry here, so the first row has a history without
        // readings and differs from the second, whose single reading says zero.
        if (c.today > 0)
            stores.bytes(local(2026, 6, 10, 8), c.today);
        if (c.yesterday > 0)
            stores.bytes(local(2026, 6, 9, 8), c.yesterday);
        EXPECT_EQ(stores.build().networkVerdict, c.verdict) << c.today << " vs " << c.yesterday;
    }
}

// Consecutive failures make one drop: F F S F gives 2, F S F S F gives 3, and ten failures in a
// row give 1. Last night's failures neither count nor swallow the first one this morning, although
// no success lies between them. Two drops leave the verdict at "Normal"; three bring the warning.
TEST(BriefingNetwork, DropsAreRecountedAsRunsOfToday)
{
    const auto now = FakeStores {}.now;
    const auto evening = local(2026, 6, 9, 21);
    const auto morning = local(2026, 6, 10, 9);
    const auto minutes = [](int count) { return Seconds(count * 60.0); };
    const struct {
        std::string name;
        std::vector<InternetCheck> checks;
        std::optional<bool> internet;
        OverviewBriefing::Verdict verdict;
        std::size_t dropTimes;
    } cases[] = {
        { "down wins, no recount", std::vector<InternetCheck>(10, check(morning, false)), false,
            { "Internet down", Tone::bad }, 1 },
        { "yesterday evening only",
            { check(evening, false), check(evening + minutes(1), false), check(evening + minutes(2), false),
                check(evening + minutes(3), false) },
            std::nullopt, { "Normal", Tone::good }, 0 },
        { "F F S F plus three last night",
            { check(evening, false), check(evening + minutes(1), false), check(evening + minutes(2), false),
                check(morning, false), check(morning + minutes(1), false), check(morning + minutes(2), true),
                check(morning + minutes(3), false) },
            std::nullopt, { "Normal", Tone::good }, 2 },
        { "F S F S F plus one last night",
            { check(evening, false), check(morning, false), check(morning + minutes(1), true),
                check(morning + minutes(2), false), check(morning + minutes(3), true),
                check(morning + minutes(4), false) },
            std::nullopt, { "3 drops today", Tone::warn }, 3 },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        stores.checks = c.checks;
        stores.internetAvailable = c.internet;
        stores.bytes(now - hours(1), 3);
        stores.bytes(now - hours(25), 1);
        const auto brief = stores.build();
        EXPECT_EQ(brief.networkVerdict, c.verdict) << c.name;
        EXPECT_EQ(brief.dropTimes.size(), c.dropTimes) << c.name;
    }
}

TEST(BriefingNetwork, CheckWindowsAndLatencies)
{
    FakeStores stores;
    const auto now = stores.now;
    const auto midnight = local(2026, 6, 10, 0);
    // 23 checks are stored in all, but the one exactly 24 hours old is left out, which gives 22.
    // The failures at midnight and in the last minute are two drops, since successes lie between
    // them.
    stores.checks = { check(now - hours(24), false), check(midnight, false) };
    // Latency falls as time goes on, so the order by time is the reverse of the order by value.
    // The indexes noted below refer to the values sorted upwards.
    for (int i = 1; i <= 20; ++i)
        stores.checks.push_back(check(midnight + hours(i * 0.5), true, double(21 - i))); // 20 ... 1 ms
    // Today's last five: 5, 4, 3, 2, 1 ms; then two failures close the day so far.
    stores.checks.push_back(check(now - Seconds(60), false));
    auto brief = stores.build();
    EXPECT_EQ(brief.checks, 22);
    EXPECT_EQ(brief.drops, 2);
    EXPECT_EQ(brief.latencyMedian, 11); // index 10 of 1 ... 20
    EXPECT_EQ(brief.latencyP95, 19); // index 18
    EXPECT_EQ(brief.dropTimes, (std::vector<Date> { midnight, now - Seconds(60) }));
    EXPECT_EQ(brief.latencyNow, 3); // 4, 3, 2, 1 and a failure: index 2 of 1, 2, 3, 4

    // With a single success, the median and the 95th percentile are both that one value.
    stores.checks = { check(now - hours(2), true, 42) };
    brief = stores.build();
    EXPECT_EQ(brief.latencyMedian, 42);
    EXPECT_EQ(brief.latencyP95, 42);

    stores.checks = std::vector<InternetCheck>(5, check(now - hours(1), false));
    brief = stores.build();
    EXPECT_FALSE(brief.latencyNow || brief.latencyMedian || brief.latencyP95);
}

TEST(BriefingNetwork, ApplicationsByTrafficAndCPU)
{
    FakeStores stores;
    // Fills in just the name and the two 24-hour counts. The rows for appsSince use the same
    // fields for traffic since the given moment.
    const auto row = [](std::string name, std::int64_t down, std::int64_t up) {
        AppBandwidth result;
        result.displayName = std::move(name);
        result.download24h = down;
        result.upload24h = up;
        return result;
    };
    // Two process names share the display name Firefox but not the icon. Their rows become one,
    // 100 + 10 + 400 = 510, with the icon of the row that comes first; curl has no entry and its
    // own name serves for both.
    stores.names["firefox-bin"] = { "Firefox", "firefox" };
    stores.names["firefox"] = { "Firefox", "firefox-other-icon" };
    // Five names remain after the merge and the expected list has four, so a falls off with its 1
    // byte.
    stores.apps = { row("firefox-bin", 100, 10), row("curl", 500, 0), row("firefox", 400, 0), row("a", 1, 0),
        row("b", 2, 0), row("c", 3, 0) };
    // Downloads and uploads add up to 5 + 1 + 2 + 1 + 1 + 1 = 11 bytes, of which the five listed
    // rows hold 10.
    stores.appsSince[local(2026, 6, 10, 0)]
        = { row("curl", 5, 0), row("a", 1, 0), row("b", 1, 1), row("c", 1, 0), row("d", 1, 0), row("e", 0, 1) };
    ProcessUsageSnapshot snapshot;
    snapshot.apps
        = { { "Editor", 50, 900, 0, 1, {} }, { "Editor", 1, 100, 1200, 1, {} }, { "Shell", 30, 10, 0, 1, {} } };
    snapshot.unattributedCPU = 0;
    stores.processes = snapshot;
    std::deque<TrafficSample> samples;
    // One sample a second, oldest first. The last 40 are kept, i = 5 to 44, so the first download
    // is 5 and the last upload is 2 × 44 = 88.
    for (int i = 0; i < 45; ++i)
        samples.push_back({ stores.now - Seconds(45 - i), double(i), double(2 * i), 0, 0 });
    stores.history.setSamples(samples);
    const auto brief = stores.build();

    EXPECT_EQ(brief.topApps,
        (std::vector<OverviewBriefing::AppTraffic> {
            { "Firefox", "firefox", 510 }, { "curl", "curl", 500 }, { "c", "c", 3 }, { "b", "b", 2 } }));
    ASSERT_EQ(brief.networkAppsToday.size(), 5u); // the sixth is left out of the list, not of the whole
    EXPECT_EQ(brief.networkAppsToday[0], (OverviewBriefing::AppTraffic { "curl", "curl", 5 }));
    EXPECT_EQ(brief.networkAppsTodayBytes, 11);
    ASSERT_EQ(brief.liveDown.size(), 40u);
    EXPECT_EQ(brief.liveDown.front(), 5);
    EXPECT_EQ(brief.liveUp.back(), 88);
    ASSERT_GE(brief.appsByCPU.size(), 2u);
    EXPECT_EQ(brief.appsByCPU[0].name, "Editor");
    EXPECT_EQ(brief.appsByCPU[0].memory, 1200); // the larger of the two rows' memory
    EXPECT_EQ(brief.appsByCPU[1].name, "Shell");
    EXPECT_EQ(brief.appsByCPU[1].memory, 10);
}

} // namespace
} // namespace tallyvane
