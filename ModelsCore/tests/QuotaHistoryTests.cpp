/*
 * Checks how stored quota rows become history points, peaks per reset and a summary of the
 * capacity left. Points carry a run name, provider:window:number, whose number rises where a
 * series is broken. Peaks group the readings that share a reset, with resets very close together
 * taken as one. The summary turns the current rows into limits and asks for an update when they
 * are missing, old or contradictory.
 */
#include "ModelsCore/QuotaHistory.h"

#include <limits>

#include <gtest/gtest.h>

#include "ModelsCore/tests/QuotaRowFixtures.h"

namespace tallyvane {
namespace {

using fixtures::at;
using fixtures::row;

std::vector<std::string> runs(const std::vector<QuotaHistoryPoint>& points)
{
    std::vector<std::string> result;
    for (const auto& point : points)
        result.push_back(point.run);
    return result;
}

TEST(QuotaHistory, RunsBreakAtGapsResetChangesAndFallingUse)
{
    // A gap may last 600 s: from 300 to 901 is 601 s and starts run 1. Use that stays at 5
    // continues the run, a drop to 4.9 breaks it. A reset that moves by 2 s is still the same, by
    // 2.5 s it is a new one, and so is a reset that appears after none.
    const double reset = 10'000;
    EXPECT_EQ(runs(QuotaHistory::points({ row(0, 1, reset), row(300, 2, reset), row(600, 3, reset) }, 600)),
        (std::vector<std::string> { "Claude:5 hours:0", "Claude:5 hours:0", "Claude:5 hours:0" }));
    EXPECT_EQ(runs(QuotaHistory::points({ row(0, 1, reset), row(300, 2, reset), row(901, 3, reset) }, 600)),
        (std::vector<std::string> { "Claude:5 hours:0", "Claude:5 hours:0", "Claude:5 hours:1" }));
    EXPECT_EQ(runs(QuotaHistory::points({ row(0, 5, reset), row(60, 5, reset), row(120, 4.9, reset) }, 600)),
        (std::vector<std::string> { "Claude:5 hours:0", "Claude:5 hours:0", "Claude:5 hours:1" }));
    EXPECT_EQ(runs(QuotaHistory::points({ row(0, 1, reset), row(60, 1, reset + 2), row(120, 1, reset + 4.5) }, 600)),
        (std::vector<std::string> { "Claude:5 hours:0", "Claude:5 hours:0", "Claude:5 hours:1" }));
    EXPECT_EQ(runs(QuotaHistory::points({ row(0, 1), row(60, 1), row(120, 1, reset) }, 600)),
        (std::vector<std::string> { "Claude:5 hours:0", "Claude:5 hours:0", "Claude:5 hours:1" }));
}

TEST(QuotaHistory, UnusableRowsInterruptTheirSeriesOnly)
{
    auto unconfirmed = row(60, 2);
    unconfirmed.confirmed = false;
    auto unobserved = row(400, 2);
    unobserved.observedAt.reset();
    // The unconfirmed row at 60 gives no point but ends run 0, so 120 opens run 1; 100.5 at 180
    // likewise puts 200 in run 2. The 7-day series stays in run 0 from 30 to 240.
    const auto points
        = QuotaHistory::points({ row(0, 1), unconfirmed, row(30, 1, std::nullopt, "7 days"), row(120, 3), row(150, 100),
                                   row(180, 100.5), row(200, 100), row(240, 2, std::nullopt, "7 days"), unobserved },
            600);
    // Sorted by observation time; the unobserved row is no point.
    EXPECT_EQ(runs(points),
        (std::vector<std::string> { "Claude:5 hours:0", "Claude:7 days:0", "Claude:5 hours:1", "Claude:5 hours:1",
            "Claude:5 hours:2", "Claude:7 days:0" }));
    EXPECT_TRUE(QuotaHistory::points({}, 600).empty());
}

TEST(QuotaHistory, ResetPeaksGroupReadingsBeforeEachReset)
{
    // This reading is not before its own reset of 1,000, so its 90 is left out, even though the
    // group ends up with the later reset 1,001. With the unobserved 95 also ignored, the peak is
    // 40 from two readings.
    auto atReset = row(1'000, 90, 1'000);
    auto unobserved = row(10, 95, 1'000);
    unobserved.observedAt.reset();
    const auto peaks = QuotaHistory::resetPeaks(
        { row(0, 10, 1'000), row(100, 40, 1'001), atReset, unobserved, row(1'100, 5, 19'000), row(1'200, 7, 19'000) });
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].reset, at(19'000));
    EXPECT_EQ(peaks[0].count, 2);
    EXPECT_EQ(peaks[1].reset, at(1'001)) << "resets 1 s apart form one peak with the later reset";
    EXPECT_EQ(peaks[1].peak, 40);
    EXPECT_EQ(peaks[1].first, at(0));
    EXPECT_EQ(peaks[1].last, at(100));
    EXPECT_EQ(peaks[1].count, 2);
    EXPECT_EQ(peaks[1].id(), "Claude:5 hours:1718001001.0");
    EXPECT_TRUE(QuotaHistory::resetPeaks({}).empty());
}

TEST(QuotaHistory, ResetPeaksOfEqualResetsComeInIdentityOrder)
{
    const auto peaks
        = QuotaHistory::resetPeaks({ row(0, 10, 1'000, "5 hours", "Codex"), row(10, 20, 1'000, "5 hours", "Claude") });
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].provider, "Claude");
}

TEST(QuotaHistory, SameResetToleratesTwoSeconds)
{
    EXPECT_TRUE(QuotaHistory::sameReset(std::nullopt, std::nullopt));
    EXPECT_FALSE(QuotaHistory::sameReset(at(0), std::nullopt));
    EXPECT_TRUE(QuotaHistory::sameReset(at(0), at(2)));
    EXPECT_FALSE(QuotaHistory::sameReset(at(0), at(-2.5)));
}

TEST(QuotaHistory, CapacitySummaryOfNoRowsNeedsAnUpdate)
{
    const auto summary = QuotaHistory::capacitySummary({}, true, at(0), { "5 hours", "7 days" }, 600);
    EXPECT_TRUE(summary.limits.empty());
    EXPECT_TRUE(summary.needsUpdate);
    EXPECT_EQ(summary.missingWindows, (std::set<std::string> { "5 hours", "7 days" }));
    EXPECT_FALSE(summary.remaining());
    EXPECT_TRUE(summary.bindingLimits().empty());
}

TEST(QuotaHistory, CapacitySummaryTrustsOnlyACompleteFreshReading)
{
    const Date now = at(100);
    const std::set<std::string> expected { "5 hours", "7 days" };
    // 39.99995 lies close enough to 40 for both windows to bind, and the 60 remaining comes from
    // the higher use. The 5-hour row leads the limits though it is passed second.
    const std::vector<QuotaObservation> good { row(50, 40, 9'000, "7 days"), row(50, 39.99995, 900, "5 hours") };
    const auto summary = QuotaHistory::capacitySummary(good, true, now, expected, 600);
    EXPECT_FALSE(summary.needsUpdate);
    EXPECT_EQ(summary.limits.front().window, "5 hours");
    EXPECT_DOUBLE_EQ(*summary.remaining(), 60);
    EXPECT_EQ(summary.bindingLimits().size(), 2u);

    // Each copy spoils one field of the first row: observed 61 s ahead of now, a window name that
    // is "Unknown" between spaces, a second provider, a repeated window, an age of exactly 600 s,
    // and a reset equal to now.
    auto future = good;
    future[0].observedAt = at(100 + 61);
    auto unknown = good;
    unknown[0].window = " Unknown ";
    auto otherProvider = good;
    otherProvider[0].provider = "Codex";
    auto twice = good;
    twice[0].window = "5 hours";
    auto stale = good;
    stale[0].observedAt = at(100 - 600);
    auto resetPassed = good;
    resetPassed[0].reset = now;
    // No expected windows are passed, so none counts as missing and the altered row alone has to
    // raise the flag.
    for (const auto& rows : { future, unknown, otherProvider, twice, stale, resetPassed })
        EXPECT_TRUE(QuotaHistory::capacitySummary(rows, true, now, {}, 600).needsUpdate) << rows[0].window;
    EXPECT_TRUE(QuotaHistory::capacitySummary(good, false, now, expected, 600).needsUpdate);
    EXPECT_EQ(QuotaHistory::capacitySummary({ good[0] }, true, now, expected, 600).missingWindows,
        std::set<std::string> { "5 hours" });
}

TEST(QuotaHistory, BindingExhaustedAndLowLimits)
{
    const Date now = at(100);
    auto summarise = [&](double a, double b) {
        return QuotaHistory::capacitySummary(
            { row(50, a, std::nullopt, "a"), row(50, b, std::nullopt, "b") }, true, now, {}, 600);
    };
    // Remaining is 100 - 40 = 60. A difference of 0.1 is too large for the second window to bind
    // as well.
    const auto apart = summarise(40, 39.9);
    EXPECT_DOUBLE_EQ(*apart.remaining(), 60);
    ASSERT_EQ(apart.bindingLimits().size(), 1u);
    EXPECT_EQ(apart.bindingLimits()[0].window, "a");
    // Low starts at 15 remaining, inclusive: 85 used is low, 84.99 leaves 15.01 and is not.
    EXPECT_TRUE(summarise(85, 10).isLow());
    EXPECT_FALSE(summarise(84.99, 10).isLow());
    const auto full = summarise(100, 10);
    ASSERT_EQ(full.exhaustedLimits().size(), 1u);
    EXPECT_EQ(full.exhaustedLimits()[0].window, "a");
}

} // namespace
} // namespace tallyvane
