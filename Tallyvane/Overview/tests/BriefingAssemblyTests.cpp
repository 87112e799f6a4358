/*
 * Builds OverviewBriefing from literal store contents and checks the assembled fields: the
 * placeholders shown without data, the treatment of old data, the start of the local day, and the
 * identity and colour of entries. Most cases fill in a FakeStores, whose members are plain values,
 * and then call build(), which reads them as they stand at that moment. Times are New York local,
 * and the clock reads 14:30 on 10 June 2026 unless a case sets another.
 */
#include <gtest/gtest.h>

#include <set>

#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;
using Tone = OverviewBriefing::Tone;

TEST(BriefingAssembly, EmptyStoresLeaveEveryPlaceholder)
{
    FakeStores stores;
    // The fixture starts with monitoring on and a nominal thermal state, so an empty machine needs
    // both changed.
    stores.monitoring = false;
    stores.thermal = ThermalState::unknown;
    const auto brief = stores.build();

    EXPECT_EQ(brief.now, stores.now);
    EXPECT_EQ(brief.startOfDay, local(2026, 6, 10, 0));
    // 21'600 seconds are six hours, so with the clock at 14:30 the timeline ends at 20:30.
    EXPECT_EQ(brief.timelineEnd, stores.now + Seconds(21'600));
    EXPECT_EQ(brief.thermal, ThermalState::unknown);
    EXPECT_EQ(brief.weatherVerdict, (OverviewBriefing::Verdict { "No forecast yet", Tone::plain }));
    EXPECT_EQ(brief.modelsVerdict, (OverviewBriefing::Verdict { "No model readings yet", Tone::plain }));
    EXPECT_EQ(brief.networkVerdict, (OverviewBriefing::Verdict { "Waiting for traffic", Tone::plain }));
    EXPECT_EQ(brief.systemVerdict, (OverviewBriefing::Verdict { "Reading the system\u2026", Tone::plain }));
    EXPECT_EQ(brief.rainChip, "") << "no forecast: no rain verdict";
    EXPECT_EQ(brief.place, "");
    // The hourly list keeps its 24 slots, filled with zeros, even when there is no traffic.
    EXPECT_EQ(brief.trafficHours, std::vector<double>(24, 0));
    EXPECT_FALSE(brief.current || brief.lead || brief.cpu || brief.latencyMedian || brief.batteryCharge
        || brief.diskFree || brief.speedTest || brief.tokenBand || brief.cpuBand || brief.networkBand || brief.path);
    // With no battery reading at all the machine counts as being on power.
    EXPECT_TRUE(brief.batteryOnPower);
    EXPECT_EQ(brief.bytesToday + brief.bytesYesterdayByNow + brief.lastHourBytes + brief.swapNow, 0);
    EXPECT_TRUE(brief.insights.empty() && brief.markers.empty() && brief.attention.empty() && brief.events.empty()
        && brief.tokensToday.empty() && brief.liveDown.empty() && brief.cpuNow.empty() && brief.providers.empty());
}

TEST(BriefingAssembly, StaleDataJudgesNothing)
{
    FakeStores stores;
    const auto now = stores.now;
    // A forecast fetched two days ago, a provider last read five hours ago, CPU readings older
    // than the averaging window with monitoring off, checks and traffic of three days ago.
    SourceForecast old;
    old.fetchedAt = now - hours(48);
    // The points run from 48 hours before the current hour to 23 hours after it, all with a 90
    // rain chance. The forecast thus covers now, and only its fetch time makes it stale.
    for (int i = -48; i < 24; ++i) {
        ForecastPoint point;
        point.time = wholeHour(now) + hours(i);
        point.rainChance = 90;
        old.points.push_back(point);
    }
    stores.forecasts = { old };
    ModelInsights claude;
    claude.kind = ModelKind::claude();
    claude.now = now;
    claude.enabled = true;
    claude.connected = true;
    // The weekly window is still open, with its reset 60 hours ahead. It is the five-hour-old
    // observation that yields "No recent Claude reading" rather than the text for having no model
    // at all.
    claude.observed = now - hours(5);
    claude.weekly = UsageWindow { "7 days", 40, now + hours(60), {} };
    stores.insights = { claude };
    stores.monitoring = false;
    // Both CPU values are a high 95, so using either one would show up in the system verdict.
    stores.recentCPU = { { now - Seconds(120), 95 } };
    stores.latest = { { "cpu.total", 95 } };
    // Six failures would stand out if they counted, but at 72 hours old they reach neither the
    // check count nor the drop times.
    stores.checks = std::vector<InternetCheck>(6, InternetCheck { now - hours(72), 1, false });
    stores.bytes(now - hours(72), 1e9);
    const auto brief = stores.build();

    EXPECT_EQ(brief.weatherVerdict.text, "No forecast yet");
    EXPECT_EQ(brief.rainChip, "") << "no forecast: no rain verdict";
    EXPECT_EQ(brief.modelsVerdict, (OverviewBriefing::Verdict { "No recent Claude reading", Tone::plain }));
    EXPECT_EQ(brief.systemVerdict.text, "Reading the system\u2026");
    EXPECT_EQ(brief.networkVerdict.text, "Waiting for traffic");
    EXPECT_EQ(brief.checks, 0);
    EXPECT_TRUE(brief.dropTimes.empty());
    EXPECT_TRUE(brief.attention.empty());
}

TEST(BriefingAssembly, SourcesTheStoresDidNotHandOverReadAsEmpty)
{
    // Only the calendar is set. The stores and callbacks that the fixture would fill in stay at
    // their defaults, and building the briefing must cope with that.
    BriefingSources sources;
    sources.time.calendar = newYork();
    const OverviewBriefing brief(sources, local(2026, 6, 10, 9));
    EXPECT_EQ(brief.networkVerdict.text, "Waiting for traffic");
    EXPECT_EQ(brief.systemVerdict.text, "Reading the system\u2026");
    EXPECT_TRUE(brief.tokensToday.empty());
}

TEST(BriefingAssembly, StartOfDayIsLocalMidnightOnDaylightSavingDays)
{
    // 2026-03-08 has 23 hours in New York, 2026-11-01 has 25.
    const struct {
        // The clock change falls between midnight and noon on both days, so noon is 11 or 13 hours
        // after midnight. Counting back 12 hours would miss midnight by an hour either way.
        Date now;
        Date midnight;
        double hoursSinceMidnight;
    } cases[] = {
        { local(2026, 3, 8, 12), local(2026, 3, 8, 0), 11 },
        { local(2026, 11, 1, 12), local(2026, 11, 1, 0), 13 },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        stores.now = c.now;
        // One gauge bucket a minute after midnight and one just before it: only the first is today's.
        stores.gauge(c.midnight + Seconds(60), { { "cpu.total", 40 } });
        stores.gauge(c.midnight - Seconds(60), { { "cpu.total", 90 } });
        const auto brief = stores.build();
        EXPECT_EQ(brief.startOfDay, c.midnight);
        EXPECT_DOUBLE_EQ((brief.now - brief.startOfDay).count(), c.hoursSinceMidnight * 3600);
        // Averaging both buckets would give 65, so 40 shows that the one before midnight was left
        // out.
        EXPECT_EQ(brief.cpuAvgToday, 40);
        // The 23:59 bucket of the evening before does not give yesterday an average of 90 either;
        // the figure stays unset.
        EXPECT_EQ(brief.cpuAvgYesterday, std::nullopt);
        ASSERT_EQ(brief.timeline.cpu.size(), 1u);
    }
}

TEST(BriefingAssembly, ItemsOfEqualContentAreDistinctEntries)
{
    FakeStores stores;
    stores.events = { { local(2026, 6, 10, 1), "Sleep", "" }, { local(2026, 6, 10, 3), "Sleep", "" } };
    stores.processes = ProcessUsageSnapshot {};
    const auto brief = stores.build();
    ASSERT_EQ(brief.markers.size(), 2u);
    EXPECT_NE(brief.markers[0].id, brief.markers[1].id);
    // Both events are built from identical arguments, so differing ids show that identity does not
    // come from the content. Code that tells entries apart must use the id.
    const OverviewBriefing::Event a("next", stores.now, true, "Sunset", "");
    const OverviewBriefing::Event b("next", stores.now, true, "Sunset", "");
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.color, BriefingColor {});
}

TEST(BriefingAssembly, TonesHaveTheirColours)
{
    EXPECT_EQ(toneColor(Tone::good).role, BriefingColor::Role::green);
    EXPECT_EQ(toneColor(Tone::warn).role, BriefingColor::Role::orange);
    EXPECT_EQ(toneColor(Tone::bad).role, BriefingColor::Role::red);
    EXPECT_EQ(toneColor(Tone::plain).role, BriefingColor::Role::secondary);
}

} // namespace
} // namespace tallyvane
