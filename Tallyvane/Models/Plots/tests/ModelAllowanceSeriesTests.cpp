/*
 * Checks how raw allowance rows become ordered series, identities, runs and a thinned chart line.
 * Synthetic readings go through the series builder together with a maximum gap in seconds, and the
 * tests then compare the resulting rows, points, cycles and line. The last test also steps the
 * unthinned points through the line helpers, so that the thinned line can be compared with the
 * full one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Models/Plots/AllowanceLines.h"
#include "Tallyvane/Models/Plots/ModelAllowanceSeries.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

// Reduces the series to their ids in the order built, so one comparison covers both grouping and
// sorting.
std::vector<std::string> ids(const std::vector<ModelAllowanceSeries>& all)
{
    std::vector<std::string> result;
    for (const auto& series : all)
        result.push_back(series.id());
    return result;
}

TEST(ModelAllowanceSeries, GroupsByProviderAndWindowInKindThenWindowLengthOrder)
{
    // Held for the whole test, because the Work and Home rows must match current kinds while the
    // series are built.
    const TwoClaudeAccounts accounts;
    const std::vector<QuotaObservation> rows { reading("Gemini", "Daily", 1, 5), reading("Codex", "7 days", 1, 10),
        reading("Claude · Work", "7 days", 1, 30), reading("Codex", "Model:Spark", 1, 4),
        reading("Claude", "7 days", 1, 20), reading("Codex", "5 hours", 1, 12),
        reading("Claude · Home", "5 hours", 1, 3),
        // No current kind: an account no longer discovered, and the raw value in place of the name.
        reading("Claude · Gone", "7 days", 1, 1), reading("claude", "7 days", 1, 1) };
    using Texts = std::vector<std::string>;
    // The input is shuffled on purpose. Within Codex, 5 hours comes before 7 days, and the model
    // window, which names no length, comes last.
    EXPECT_EQ(ids(ModelAllowanceSeries::build(rows, 600)),
        (Texts { "claude:7 days", "claude.home:5 hours", "claude.work:7 days", "codex:5 hours", "codex:7 days",
            "codex:Model:Spark", "gemini:Daily" }));
    EXPECT_TRUE(ModelAllowanceSeries::build({}, 600).empty());
}

TEST(ModelAllowanceSeries, SortsRowsByObservationTimeAndKeepsOnlyUsableOnesAsPoints)
{
    auto late = reading("Codex", "7 days", 5, 40, 100);
    auto unobserved = reading("Codex", "7 days", 9, 30, 100);
    unobserved.observedAt.reset();
    // Without an observation time the row is placed by its fetch time, so hour 3 puts it between
    // the ties at hour 1 and the late row at hour 5, although it was built with hour 9.
    unobserved.fetchedAt = at(3);
    auto tiedFirst = reading("Codex", "7 days", 1, 10, 100);
    auto tiedSecond = reading("Codex", "7 days", 1, 11, 100);
    // Both tied rows were observed at hour 1, and their input order agrees with their fetch order.
    tiedSecond.fetchedAt = at(1.5);
    const auto all = ModelAllowanceSeries::build({ late, unobserved, tiedFirst, tiedSecond }, 7200);
    ASSERT_EQ(all.size(), 1u);
    const auto& series = all.front();
    ASSERT_EQ(series.rows.size(), 4u);
    EXPECT_EQ(series.rows[0], tiedFirst);
    EXPECT_EQ(series.rows[1], tiedSecond);
    EXPECT_EQ(series.rows[2], unobserved);
    EXPECT_EQ(series.rows[3], late);
    // The unobserved row yields no point and interrupts the run.
    ASSERT_EQ(series.points.size(), 3u);
    EXPECT_EQ(series.points[1].run, "Codex:7 days:0");
    EXPECT_EQ(series.points[2].run, "Codex:7 days:1");
    ASSERT_EQ(series.cycles.size(), 1u);
    EXPECT_EQ(series.cycles.front().reset, at(100));
}

TEST(ModelAllowanceSeries, IdentitiesFollowProviderWindowAndFetchTimeOnly)
{
    auto row = reading("Codex", "7 days", 0, 10);
    row.fetchedAt = dateFromUnixSeconds(100);
    EXPECT_EQ(row.id(), "Codex:7 days:100.0");
    auto fiveHours = row;
    fiveHours.window = "5 hours";
    EXPECT_EQ(fiveHours.id(), "Codex:5 hours:100.0");
    auto quarter = row;
    // The fraction of a second is part of the id, so two fetches within one second stay distinct,
    // while the changed percentage leaves the id alone.
    quarter.fetchedAt = dateFromUnixSeconds(100.25);
    quarter.used = 90;
    EXPECT_EQ(quarter.id(), "Codex:7 days:100.25");

    const auto one = ModelAllowanceSeries::build({ reading("Codex", "7 days", 1, 10) }, 600);
    const auto two
        = ModelAllowanceSeries::build({ reading("Codex", "7 days", 1, 10), reading("Codex", "7 days", 2, 20) }, 7200);
    // One row with a 600-second gap and two rows with a 7200-second gap still give the same series
    // id, so the id can outlast a refresh or a changed gap setting.
    EXPECT_EQ(one.front().id(), two.front().id());
    const ModelCyclePoint point { two.front().points.back(), 2, true };
    EXPECT_EQ(point.id(), two.front().rows.back().id());
    EXPECT_EQ(point.seriesKey(), "previous:Codex:7 days:0");
    EXPECT_EQ((ModelCyclePoint { two.front().points.back(), 2, false }).seriesKey(), "current:Codex:7 days:0");
}

TEST(ModelAllowanceSeries, ALongHistoryKeepsAThinnedLineWithItsEndsExtremesAndGaps)
{
    // A reading a minute for four weeks, rising through each day, with one silent day in the middle.
    std::vector<QuotaObservation> rows;
    // Use climbs from 0 to 1439/15, about 95.9, and falls back to 0 at midnight. Leaving out day
    // 14 gives 38,880 rows over 27 days.
    for (double minutes = 0; minutes < 28 * 24 * 60; ++minutes) {
        if (minutes >= 14 * 24 * 60 && minutes < 15 * 24 * 60)
            continue;
        rows.push_back(reading("Codex", "7 days", minutes / 60, std::fmod(minutes, 24 * 60) / 15));
    }
    // Index 12,960 is the first minute of day 9. Its 99.5 lies above the daily top of about 95.9,
    // so it is the one highest value, and a thinning that merely skipped rows could lose it.
    rows[rows.size() / 3].used = 99.5;
    const auto series = ModelAllowanceSeries::build(rows, 600).front();
    const auto& line = series.line;
    // Two entries per point after the first would make 77,759 unthinned, far above this bound of
    // 16,400.
    EXPECT_LT(line.size(), 4u * 4'096 + 16) << "thinned to a few points per column";
    EXPECT_GT(line.size(), 4'096u);
    EXPECT_EQ(line.front().x, unixSeconds(rows.front().time()));
    EXPECT_EQ(line.back().x, unixSeconds(rows.back().time()));
    EXPECT_EQ(line.back().y, rows.back().used);
    const auto gapsOf = [](const std::vector<ChartPoint>& points) {
        return std::count_if(points.begin(), points.end(), [](const ChartPoint& point) { return std::isnan(point.y); });
    };
    double highest = 0;
    for (const auto& point : line)
        if (!std::isnan(point.y))
            highest = std::max(highest, point.y);
    EXPECT_EQ(highest, 99.5) << "a peak survives the thinning";
    // The silent day and each daily fall in use start a new segment; every one stays a gap.
    const auto everyPoint = AllowanceLines::stepped(AllowanceLines::byTime(series.points));
    // There are 26 passages between the 27 recorded days, each with a fall in use. The silent day
    // coincides with one of them, so it adds no extra gap.
    EXPECT_EQ(gapsOf(line), gapsOf(everyPoint));
    EXPECT_GT(gapsOf(everyPoint), 20);
}

} // namespace
