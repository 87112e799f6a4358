/*
 * Checks how HistoryGraphData::build turns usage readings into the series, segments, gap caption
 * and axis limit of a graph. The helpers fix the build time, a one-day look-back and a
 * 1,800-second gap limit, so a case states little more than the age and figures of its readings.
 * Readings are made by entry and mostly go through graph; the tests then inspect the points and
 * segments or ask for yAxisUpperBound. Cases that need another build time or gap limit call build
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "ModelsCore/HistoryGraphData.h"

using namespace tallyvane;

namespace {

const Date kGraphNow = dateFromUnixSeconds(1'797'080'400); // 10:00 UTC
constexpr double kDayBack = 86'400;
constexpr double kGapLimit = 1'800;

// An entry `age` seconds before now with a primary (five-hour) and secondary (weekly) figure.
UsageHistoryEntry entry(
    ProviderKind provider, double age, std::optional<double> primary, std::optional<double> secondary = std::nullopt)
{
    UsageHistoryEntry e;
    e.provider = provider;
    // The age is subtracted, so a negative one gives a reading after kGraphNow: -60 lies a minute
    // ahead of it.
    e.capturedAt = kGraphNow - Seconds(age);
    e.primaryUsedPercent = primary;
    e.secondaryUsedPercent = secondary;
    return e;
}

HistoryGraphData graph(const std::vector<UsageHistoryEntry>& entries, bool preferWeekly = false,
    std::vector<ProviderKind> providers = { ProviderKind::codex, ProviderKind::claude })
{
    return HistoryGraphData::build(entries, providers, kGraphNow, preferWeekly, kDayBack, kGapLimit);
}

std::vector<double> values(const HistoryGraphSeries& series)
{
    std::vector<double> out;
    for (const auto& point : series.points)
        out.push_back(point.usedPercent);
    return out;
}

} // namespace

TEST(HistoryGraphData, SeriesFollowTheProvidersAskedForAndSkipThoseWithoutValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Codex has one entry without a figure and one with NaN. Neither counts as a value, so it gets
    // no series at all, not an empty one, although it is asked for.
    const auto data = graph({ entry(ProviderKind::claude, 600, 30), entry(ProviderKind::codex, 600, std::nullopt),
                                entry(ProviderKind::codex, 300, nan), entry(ProviderKind::gemini, 300, 10),
                                entry(ProviderKind::claude, -60, 99) },
        false, { ProviderKind::gemini, ProviderKind::codex, ProviderKind::claude });
    ASSERT_EQ(data.series.size(), 2u);
    EXPECT_EQ(data.series[0].provider, ProviderKind::gemini);
    EXPECT_EQ(data.series[1].provider, ProviderKind::claude);
    // The entry captured after now is ignored.
    EXPECT_EQ(values(data.series[1]), std::vector<double>({ 30 }));
    EXPECT_TRUE(data.hasPoints());
    EXPECT_FALSE(data.hasGaps());
    EXPECT_FALSE(graph({}).hasPoints());
}

TEST(HistoryGraphData, OldReadingsAreCarriedToTheCutoffAndToNow)
{
    const auto data
        = graph({ entry(ProviderKind::codex, 4 * kDayBack, 10), entry(ProviderKind::codex, 3 * kDayBack, 20) });
    ASSERT_EQ(data.series.size(), 1u);
    const auto& series = data.series[0];
    ASSERT_EQ(series.points.size(), 2u);
    // The 20 is the last reading before the one-day cutoff, so it stands in there and the older 10
    // is dropped. With nothing newer, the same 20 is repeated at now.
    EXPECT_EQ(series.points[0], (HistoryGraphPoint { kGraphNow - Seconds(kDayBack), 20 }));
    EXPECT_EQ(series.points[1], (HistoryGraphPoint { kGraphNow, 20 }));
    ASSERT_EQ(series.segments.size(), 1u);
    // The two nodes are a day apart, far over the gap limit, so the segment is a gap; equal values
    // make it no reset.
    EXPECT_EQ(series.segments[0], (HistoryGraphSegment { 0, 1, true, false }));
    // No reading ends this gap, only the node carried to now, so there is no return to tell of.
    EXPECT_FALSE(data.latestGapCaption);
}

TEST(HistoryGraphData, GapsAtTheThresholdAndTheNodeAtNow)
{
    struct Case {
        double latestAge;
        double earlierAge;
        bool gap;
        std::size_t points;
        const char* caption;
    };
    // Readings exactly the threshold apart are no gap; one second more is, and the rise over it is
    // told. A latest reading more than the threshold before now is carried to now.
    for (const auto& c : std::vector<Case> { { 100, 100 + kGapLimit, false, 2, "" },
             { 100, 101 + kGapLimit, true, 2, "No readings for 30m; Claude +15% found on return" },
             { kGapLimit, 4'000, true, 2, "No readings for 36m; Claude +15% found on return" },
             { kGapLimit + 1, 4'000, true, 3, "No readings for 36m; Claude +15% found on return" } }) {
        // The rise is 35 - 20 = 15. In the third case the gap lasts 4,000 - 1,800 = 2,200 s, about
        // 36.7 minutes, and is told as 36m: part minutes are cut off, not rounded.
        const auto data
            = graph({ entry(ProviderKind::claude, c.earlierAge, 20), entry(ProviderKind::claude, c.latestAge, 35) });
        const auto& series = data.series.at(0);
        EXPECT_EQ(series.points.size(), c.points) << c.latestAge << " " << c.earlierAge;
        EXPECT_EQ(series.segments.at(0).isGap, c.gap) << c.latestAge << " " << c.earlierAge;
        EXPECT_EQ(data.latestGapCaption.value_or(""), c.caption) << c.latestAge << " " << c.earlierAge;
        // Only the last case, with its latest reading 1,801 s old, gets a third node. The segment
        // up to it is a gap as well, yet the caption still tells of the earlier gap, which ended
        // in a reading.
        if (c.points == 3) {
            EXPECT_EQ(series.points.back(), (HistoryGraphPoint { kGraphNow, 35 }));
            EXPECT_TRUE(series.segments.back().isGap);
        }
    }
}

TEST(HistoryGraphData, ResetsAreFallsOfHalfAPointOrMore)
{
    // From 40, a fall to 39.5 is exactly half a point and counts, while 39.6 is a fall of 0.4 and
    // does not.
    for (const auto& [after, reset] : std::vector<std::pair<double, bool>> {
             { 38.6, true }, { 39.6, false }, { 39.5, true }, { 40, false }, { 90, false } }) {
        const auto data = graph({ entry(ProviderKind::codex, 600, 40), entry(ProviderKind::codex, 300, after) });
        EXPECT_EQ(data.series.at(0).segments.at(0).isReset, reset) << after;
    }
}

TEST(HistoryGraphData, WhichWindowIsPlotted)
{
    const std::vector both { entry(ProviderKind::claude, 600, 10, 60), entry(ProviderKind::claude, 300, 12, 61) };
    EXPECT_EQ(values(graph(both, true).series.at(0)), std::vector<double>({ 60, 61 }));
    EXPECT_TRUE(graph(both, true).series.at(0).usesWeeklyWindow);
    EXPECT_EQ(values(graph(both, false).series.at(0)), std::vector<double>({ 10, 12 }));
    EXPECT_FALSE(graph(both, false).series.at(0).usesWeeklyWindow);

    // Without a primary figure the weekly one is plotted even though it was not preferred.
    const auto weeklyOnly = graph({ entry(ProviderKind::claude, 300, std::nullopt, 70) }, false).series.at(0);
    EXPECT_TRUE(weeklyOnly.usesWeeklyWindow);
    EXPECT_EQ(values(weeklyOnly), std::vector<double>({ 70 }));

    // Muse is flagged as weekly but plots its primary figure, 5, and not the secondary 80, even
    // with weekly preferred.
    const auto muse = graph({ entry(ProviderKind::muse, 300, 5, 80) }, true, { ProviderKind::muse }).series.at(0);
    EXPECT_TRUE(muse.usesWeeklyWindow);
    EXPECT_EQ(values(muse), std::vector<double>({ 5 }));
}

TEST(HistoryGraphData, TheCaptionNamesTheLatestGapsInProviderOrder)
{
    // Built at 10:05. Claude is back at 09:59 after 2 h 5 min with +12.4; Codex at 10:03 after
    // 40 min with +3.6; Gemini at 09:50, more than 300 s before the latest return: left out.
    const Date now = kGraphNow + Seconds(300);
    // The ages count from kGraphNow, not from the later build time, so -180 is a reading 120 s
    // before now.
    const auto data = HistoryGraphData::build(
        { entry(ProviderKind::claude, 7'500 + 60, 20), entry(ProviderKind::claude, 60, 32.4),
            entry(ProviderKind::codex, 2'400 - 180, 10), entry(ProviderKind::codex, -180, 13.6),
            entry(ProviderKind::gemini, 4'000 + 600, 5), entry(ProviderKind::gemini, 600, 50) },
        { ProviderKind::claude, ProviderKind::codex, ProviderKind::gemini }, now, false, kDayBack, kGapLimit);
    // The duration is Claude's 7,500 s, the longer of the two gaps named. Codex comes first
    // although the list passed in starts with Claude, and the rises of 3.6 and 12.4 are rounded to
    // whole points.
    EXPECT_EQ(data.latestGapCaption.value_or(""), "No readings for 2h 5m; Codex +4%, Claude +12% found on return");

    // Durations, with a threshold short enough for a gap under a minute; a fall keeps its sign.
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>> {
             { 59, "1m; Codex +10%" }, { 3'600, "1h; Codex +10%" }, { 7'499, "2h 4m; Codex +10%" } }) {
        // A gap of 59 s is told as 1m, not 0m; 3,600 s leaves out the zero minutes; 7,499 s is one
        // second short of 2h 5m and stays at 2h 4m.
        const auto gap = HistoryGraphData::build(
            { entry(ProviderKind::codex, seconds + 10, 10), entry(ProviderKind::codex, 10, 20) },
            { ProviderKind::codex }, kGraphNow, false, kDayBack, 30);
        EXPECT_EQ(gap.latestGapCaption.value_or(""), "No readings for " + text + " found on return") << seconds;
    }
}

TEST(HistoryGraphData, AxisTop)
{
    // The top is at least 25 and at most 100. A value of 61 goes up to 75, exactly 75 stays there,
    // and 75.1 needs 100.
    for (const auto& [highest, top] : std::vector<std::pair<double, double>> {
             { 0, 25 }, { 18, 25 }, { 61, 75 }, { 75, 75 }, { 75.1, 100 }, { 100, 100 }, { 130, 100 } })
        EXPECT_EQ(graph({ entry(ProviderKind::codex, 60, highest) }).yAxisUpperBound(), top) << highest;
    EXPECT_EQ(graph({}).yAxisUpperBound(), 25);
}
