/*
 * Builds briefings from fake stores and checks what reaches the day's timeline: hourly averages,
 * markers for CPU spikes, sleep, sunset and usage resets, and the usual ranges of the week before.
 * The tests fill a FakeStores, call build() and compare the result. A briefing already built is
 * not expected to follow later changes to the stores, so a test that alters them builds again
 * before it checks.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Overview/tests/BriefingFixture.h"

namespace tallyvane {
namespace {

using namespace briefingfixture;

// Keeps the order of the markers, so a comparison with this list checks their order and number as
// well as their text.
std::vector<std::string> labels(const OverviewBriefing& brief)
{
    std::vector<std::string> result;
    for (const auto& marker : brief.markers)
        result.push_back(plainSpaces(marker.label));
    return result;
}

TEST(BriefingTimeline, HourlySeriesOfToday)
{
    FakeStores stores;
    const auto midnight = local(2026, 6, 10, 0);
    // One minute before midnight is still yesterday, so this 99 must not show up in today's hours.
    stores.gauge(midnight - Seconds(60), { { "cpu.total", 99 } });
    stores.gauge(midnight + hours(1), { { "cpu.total", 10 }, { "memory.swap", 100 } });
    // A second reading in the same hour: CPU becomes (10 + 20) / 2 = 15, while swap keeps its
    // single 100.
    stores.gauge(midnight + hours(1) + Seconds(60), { { "cpu.total", 20 } });
    stores.gauge(midnight + hours(3), { { "memory.swap", 300 } });
    ModelInsights lead;
    lead.kind = ModelKind::gemini();
    lead.enabled = true;
    lead.weekly = UsageWindow { "7 days", 30, {}, {} };
    // The sample one second before midnight is dropped and the one at midnight stays, so the start
    // of the day is inclusive.
    lead.samples = { { midnight - Seconds(1), 5, {} }, { midnight, 10, {} }, { midnight + hours(2), 30, {} } };
    stores.insights = { lead };
    const auto brief = stores.build();
    using Points = std::vector<OverviewBriefing::TimePoint>;
    EXPECT_EQ(brief.timeline.cpu, (Points { { midnight + hours(1), 15 } }));
    // An hour without a CPU reading adds no entry, not even a zero; the 03:00 gauge carries swap
    // only.
    EXPECT_EQ(brief.cpuHours, (std::vector<double> { 15 }));
    EXPECT_EQ(brief.timeline.swap, (Points { { midnight + hours(1), 100 }, { midnight + hours(3), 300 } }));
    EXPECT_EQ(brief.timeline.claude, (Points { { midnight, 10 }, { midnight + hours(2), 30 } }));
    EXPECT_TRUE(brief.markers.empty()); // one hour of CPU never makes a spike
}

TEST(BriefingTimeline, CPUSpikeAgainstTwiceTheMedian)
{
    // 29 is more than twice the median of 12 yet gives no marker, while 30 does, so a minimum
    // applies besides the doubling. 39.9 just misses 2 × 20, and 45.9 is cut to 45, not rounded.
    // In the last row the median falls to 10, and the first of the two equal peaks gets the
    // marker.
    const struct {
        std::vector<double> means;
        std::optional<std::string> label;
        int peakHour;
    } cases[] = {
        { { 10, 12, 29 }, std::nullopt, 0 },
        { { 10, 12, 30 }, "CPU spike 30%", 2 },
        { { 20, 20, 20, 39.9 }, std::nullopt, 0 },
        { { 20, 20, 20, 45.9 }, "CPU spike 45%", 3 },
        { { 10, 50, 50, 10 }, std::nullopt, 0 }, // median 50
        { { 10, 50, 50, 10, 10 }, "CPU spike 50%", 1 },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        const auto midnight = local(2026, 6, 10, 0);
        for (std::size_t i = 0; i < c.means.size(); ++i)
            stores.gauge(midnight + hours(double(i)), { { "cpu.total", c.means[i] } });
        const auto brief = stores.build();
        if (!c.label) {
            EXPECT_TRUE(brief.markers.empty()) << c.means.back();
            continue;
        }
        ASSERT_EQ(brief.markers.size(), 1u);
        EXPECT_EQ(brief.markers[0].label, *c.label);
        // The marker stands in the middle of its hour: peakHour 2 gives 02:30.
        EXPECT_EQ(brief.markers[0].time, midnight + hours(c.peakHour + 0.5));
        EXPECT_EQ(brief.markers[0].color.role, BriefingColor::Role::orange);
    }
}

TEST(BriefingTimeline, BriefSleepsFoldIntoOneMarker)
{
    const auto at = [](int hour, int minute) { return local(2026, 6, 10, hour, minute); };
    // A sleep of 20 minutes folds and one of 30 does not. Two short sleeps stay two markers even
    // though only ten minutes lie between them. The last row gives its events out of order and
    // adds an unrelated kind and a sleep from the day before, neither of which may leave a marker.
    const struct {
        std::vector<BandwidthEvent> events;
        std::vector<std::string> labels;
    } cases[] = {
        { { { at(1, 0), "Sleep", "" }, { at(1, 20), "Wake", "" } }, { "Slept 1:00 AM" } },
        { { { at(1, 0), "Sleep", "" }, { at(1, 30), "Wake", "" } }, { "Sleep", "Wake" } },
        { { { at(1, 0), "Sleep", "" }, { at(1, 10), "Wake", "" }, { at(1, 20), "Sleep", "" },
              { at(1, 25), "Wake", "" } },
            { "Slept 1:00 AM", "Slept 1:20 AM" } },
        { { { at(1, 10), "Wake", "" }, { at(1, 0), "Sleep", "" }, { at(2, 0), "Interface changed", "" },
              { local(2026, 6, 9, 23, 0), "Sleep", "" } },
            { "Slept 1:00 AM" } },
    };
    for (const auto& c : cases) {
        FakeStores stores;
        stores.events = c.events;
        const auto brief = stores.build();
        EXPECT_EQ(labels(brief), c.labels);
        // front() needs at least one marker, so a row that expects no labels cannot be added
        // without a guard here.
        EXPECT_EQ(brief.markers.front().color.role, BriefingColor::Role::secondary);
    }
}

TEST(BriefingTimeline, SunsetAndResetMarkersWithinTheTimeline)
{
    FakeStores stores;
    stores.now = local(2026, 6, 10, 19, 0); // Springfield sets near 21:25 New York time
    stores.place = Place { "Springfield", 39.8, -89.6 };
    ModelInsights lead;
    lead.kind = ModelKind::codex();
    lead.enabled = true;
    lead.shortWindow = UsageWindow { "5 hours", 10, stores.now + hours(6), {} }; // exactly at the end
    stores.insights = { lead };
    auto brief = stores.build();
    // Stops the test if there is no sunset, because the sleep and wake times below are computed
    // from it.
    ASSERT_TRUE(brief.sunset);
    EXPECT_EQ(labels(brief), (std::vector<std::string> { "Sunset", "Codex 5-h reset" }));
    EXPECT_EQ(brief.markers[1].color, (BriefingColor { BriefingColor::Role::modelKind, "codex" }));

    // Sleep shortly before sunset and wake after it: the sunset stands between, nothing folds.
    stores.events = { { *brief.sunset - Seconds(300), "Sleep", "" }, { *brief.sunset + Seconds(300), "Wake", "" } };
    // Six hours ahead exactly was still shown above; one second more drops the reset, so the end
    // of the timeline is inclusive.
    stores.insights[0].shortWindow->reset = stores.now + hours(6) + Seconds(1);
    brief = stores.build();
    EXPECT_EQ(labels(brief), (std::vector<std::string> { "Sleep", "Sunset", "Wake" }));

    stores.now = local(2026, 6, 10, 14, 0); // sunset more than six hours ahead
    stores.events.clear();
    EXPECT_TRUE(stores.build().markers.empty());
}

TEST(BriefingTimeline, UsualRangesOfTheSevenDaysBefore)
{
    FakeStores stores;
    const auto now = stores.now;
    const auto midnight = local(2026, 6, 10, 0);
    const auto weekAgo = now - Seconds(604'800);
    stores.gauge(weekAgo, { { "cpu.total", 1000 } }, 3600); // excluded: not strictly after
    stores.bytes(weekAgo, 1000); // included
    // Steps of ten hours run from 14:00 on 9 June back to 22:00 on 7 June, so the five values fall
    // into five different hours.
    for (int i = 1; i <= 5; ++i) {
        stores.gauge(midnight - hours(i * 10), { { "cpu.total", double(i) } }, 3600);
        stores.bytes(midnight - hours(i * 10), double(i));
    }
    stores.gauge(midnight, { { "cpu.total", 500 } }); // today
    stores.bytes(midnight, 500);
    auto brief = stores.build();
    EXPECT_EQ(brief.cpuBand, std::nullopt); // five hours only
    // Six values count, and the band from 2 to 5 leaves out the lowest and the highest, so the
    // 1000 does not stretch it.
    EXPECT_EQ(brief.networkBand, (OverviewBriefing::Range { 2, 5 })); // 1 ... 5 and 1000
    // This sixth hour is enough for a CPU band; of the values 1 to 6 the outermost two are again
    // left out.
    stores.gauge(midnight - hours(60), { { "cpu.total", 6 } }, 3600);
    brief = stores.build();
    EXPECT_EQ(brief.cpuBand, (OverviewBriefing::Range { 2, 5 }));
}

} // namespace
} // namespace tallyvane
