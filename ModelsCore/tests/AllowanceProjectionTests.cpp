/*
 * Checks the projection of a running quota window to its reset and the summaries made of past
 * readings. A projection gives up to two figures for the use at the reset, one from the average
 * pace since the window's start and one from the recent pace of the samples; either can be
 * missing. The insight tests group samples into cycles, find where a cycle ended and spread rises
 * over weekday and hour. Most times are offsets from the fixture's base.
 */
#include "ModelsCore/AllowanceProjection.h"

#include <limits>

#include <gtest/gtest.h>

#include "ModelsCore/AllowanceInsights.h"
#include "ModelsCore/QuotaObservation.h"
#include "ModelsCore/tests/QuotaRowFixtures.h"

namespace tallyvane {
namespace {

using fixtures::at;

constexpr double kWeek = kWeeklyWindowSeconds;

// A weekly window that started at base; `now` is `elapsed` seconds into it.
std::optional<AllowanceProjection> weekly(double elapsed, double used, const std::vector<AllowanceSample>& samples = {})
{
    return AllowanceProjection::project(at(kWeek), samples, at(elapsed), used, kWeek);
}

AllowanceSample sample(double time, double used, double reset = kWeek)
{
    return { at(time), used, at(reset) };
}

TEST(AllowanceProjection, AveragePaceOnlyAfterSevenPercentOfTheWindow)
{
    // 7 % of a week is 42,336 s.
    const auto early = weekly(42'335, 10, { sample(0, 0), sample(42'000, 10) });
    // One second short of the threshold there is a projection, but without figures. The samples
    // span 42,000 s and would do for a recent pace, so the threshold holds back both.
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->averageAtReset);
    EXPECT_FALSE(early->recentAtReset);
    EXPECT_TRUE(weekly(42'337, 10)->averageAtReset);
    // Exactly 7 %, although 0.07 × 604,800 is a hair above 42,336 in binary.
    const auto exact = weekly(42'336, 10);
    ASSERT_TRUE(exact->averageAtReset);
    EXPECT_DOUBLE_EQ(*exact->averageAtReset, 10 + 10.0 / 42'336 * (kWeek - 42'336));

    const auto third = weekly(0.35 * kWeek, 30);
    EXPECT_NEAR(*third->averageAtReset, 30 / 0.35, 1e-9);
    EXPECT_EQ(third->elapsed, 0.35 * kWeek);
    EXPECT_FALSE(third->recentAtReset) << "no samples";
}

TEST(AllowanceProjection, NoProjectionWithoutARunningWindow)
{
    // The start is the reset minus the length. In turn: the window is just over, it starts one
    // second from now, and it has no length to divide by.
    EXPECT_FALSE(AllowanceProjection::project(at(0), {}, at(0), 10, kWeek));
    EXPECT_FALSE(AllowanceProjection::project(at(kWeek + 1), {}, at(0), 10, kWeek));
    EXPECT_FALSE(AllowanceProjection::project(at(100), {}, at(0), 10, 0));
}

TEST(AllowanceProjection, RecentPaceOverTheLastDayOfSameCycleSamples)
{
    const double now = 3 * 86'400;
    // The base reading is the first within a day of the latest one; older and foreign samples stay out.
    const std::vector<AllowanceSample> samples { sample(now - 90'000, 5), sample(now - 80'000, 20),
        sample(now - 21'600 - 58'400, 20), sample(now - 1'000, 30), sample(now - 500, 99, kWeek + 3'600),
        sample(now + 10, 99) };
    const auto projection = weekly(now, 31, samples);
    const double remaining = kWeek - now;
    // Counted back from the sample at now - 1,000 s, a day reaches to now - 87,400 s, so the one
    // at now - 80,000 s is the base: 10 points in 79,000 s. The result starts from the current use
    // of 31, not from the sampled 30, and comes to about 74.7.
    EXPECT_NEAR(*projection->recentAtReset, 31 + remaining * (30 - 20) / 79'000, 1e-9);

    // Too short a span: a quarter of the recent window (21,600 s) is needed.
    EXPECT_FALSE(weekly(now, 31, { sample(now - 21'599, 20), sample(now, 30) })->recentAtReset);
    EXPECT_TRUE(weekly(now, 31, { sample(now - 21'600, 20), sample(now, 30) })->recentAtReset);
    // Falling use gives none, flat use the current use.
    EXPECT_FALSE(weekly(now, 31, { sample(now - 30'000, 40), sample(now, 30) })->recentAtReset);
    EXPECT_EQ(weekly(now, 31, { sample(now - 30'000, 30), sample(now, 30) })->recentAtReset, 31);
}

TEST(AllowanceProjection, FiveHourRecentWindowIsASeventhOfIt)
{
    const double length = kFiveHourWindowSeconds;
    // A seventh of 18,000 s is about 2,571 s and a quarter of that about 642.9 s, so a span of 642
    // s is too short and 643 s enough. At 5,000 s the window is also past its first 7 %, 1,260 s.
    const auto project = [&](double span) {
        const std::vector<AllowanceSample> samples { { at(5'000 - span), 10, at(length) },
            { at(5'000), 20, at(length) } };
        return AllowanceProjection::project(at(length), samples, at(5'000), 20, length)->recentAtReset;
    };
    EXPECT_FALSE(project(642));
    EXPECT_TRUE(project(643));
}

TEST(AllowanceProjection, RangeEndsAndLimitDate)
{
    AllowanceProjection projection { 50, at(1'000), 0, kWeek, 90, 140 };
    EXPECT_EQ(projection.lowestAtReset(), 90);
    EXPECT_EQ(projection.highestAtReset(), 140);
    // The faster rate, 90 points over 1,000 s, reaches 100 after 555.6 s.
    EXPECT_NEAR(unixSeconds(*projection.limitDate(at(0))) - fixtures::kBase, 50 / 0.09, 1e-6);

    // 40 points in 1,000 s need 1,250 s for the missing 50.
    AllowanceProjection slow { 50, at(1'000), 0, kWeek, 90, std::nullopt };
    EXPECT_FALSE(slow.limitDate(at(0))) << "runs out after the reset";
    AllowanceProjection falling { 50, at(1'000), 0, kWeek, 40, std::nullopt };
    EXPECT_FALSE(falling.limitDate(at(0)));
    // At 100 the limit is reached already: the answer is the time asked about, with no projection
    // needed.
    AllowanceProjection full { 100, at(1'000), 0, kWeek, std::nullopt, std::nullopt };
    EXPECT_EQ(full.limitDate(at(7)), at(7));
    EXPECT_FALSE(full.lowestAtReset());
}

TEST(AllowanceInsights, CycleSummariesFollowWholeUtcResetHours)
{
    // base + 2,800 s is a whole UTC hour.
    const double h10 = 2'800 + 10 * 3'600;
    // Resets are rounded to the nearest whole hour: 29 minutes past goes back to the hour, 31
    // minutes on to the next, so these are two cycles.
    const auto split = AllowanceInsights::cycleSummaries(
        { sample(0, 1, h10 + 29 * 60), sample(1, 2, h10 + 31 * 60) }, kFiveHourWindowSeconds);
    EXPECT_EQ(split.size(), 2u);
    // Both valid samples have resets that round to the same hour, though 58 minutes apart. The
    // uses 100.5 and -1 are out of range and dropped.
    const auto joined = AllowanceInsights::cycleSummaries(
        { sample(1, 2, h10 - 29 * 60), sample(0, 1, h10 + 29 * 60), sample(2, 100.5, h10), sample(3, -1, h10) },
        kFiveHourWindowSeconds);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].samples.size(), 2u);
    EXPECT_EQ(joined[0].samples[0].time, at(0)) << "sorted by time";
    EXPECT_EQ(joined[0].reset, at(h10 + 29 * 60)) << "the latest reset";
    EXPECT_EQ(joined[0].peakUsed(), 2);
    const auto halfPast = AllowanceInsights::cycleSummaries(
        { sample(0, 1, h10 + 30 * 60), sample(1, 1, h10 + 60 * 60) }, kFiveHourWindowSeconds);
    EXPECT_EQ(halfPast.size(), 1u);
}

TEST(AllowanceInsights, ACycleEndsWhereItsSuccessorStarted)
{
    // The end is the earlier of the cycle's own reset and the start of its successor, which is
    // that one's reset minus a week. The third cycle's successor starts at 9 weeks, long after its
    // reset, so nothing is cut. Summaries come oldest first here.
    const auto summaries = AllowanceInsights::cycleSummaries(
        { sample(0, 10, kWeek), sample(kWeek + 10, 5, 2 * kWeek), sample(2 * kWeek + 10, 5, 3 * kWeek - 2 * 86'400),
            sample(3 * kWeek, 1, 10 * kWeek) },
        kWeek);
    ASSERT_EQ(summaries.size(), 4u);
    EXPECT_EQ(summaries[0].end, at(kWeek));
    EXPECT_EQ(summaries[1].end, at(2 * kWeek - 2 * 86'400)) << "cut two days before its reset";
    EXPECT_EQ(summaries[2].end, summaries[2].reset) << "its successor starts after its reset";
    EXPECT_EQ(summaries[3].end, at(10 * kWeek)) << "the newest ends at its reset";
    EXPECT_TRUE(AllowanceInsights::cycleSummaries({}, kWeek).empty());
}

TEST(AllowanceInsights, Median)
{
    EXPECT_EQ(AllowanceInsights::median({ 10, 40, 20 }), 20);
    EXPECT_EQ(AllowanceInsights::median({ 10, 40, 20, 30 }), 25);
    EXPECT_FALSE(AllowanceInsights::median({}));
}

TEST(AllowanceInsights, WeekdayHourIncreasesCountCloseRisesWithinOneCycle)
{
    const auto utc = Calendar::utc();
    const Date monday = utc.instant(2026, 12, 7, 9, 10);
    auto at9 = [&](double offset, double used, double resetOffset = 0) {
        return AllowanceSample { monday + Seconds(offset), used, monday + Seconds(86'400 + resetOffset) };
    };
    // The later reading is passed first. Sorted, use rises from 40 at 9:10 to 45 at 9:20, booked
    // under Monday, row 0, and hour 9.
    auto table = AllowanceInsights::weekdayHourIncreases({ at9(600, 45), at9(0, 40) }, monday, utc, 1'800);
    EXPECT_EQ(table[0][9], 5);

    const auto none = [&](const std::vector<AllowanceSample>& samples) {
        const auto t = AllowanceInsights::weekdayHourIncreases(samples, monday, utc, 1'800);
        double sum = 0;
        for (const auto& row : t)
            for (const double cell : row)
                sum += cell;
        return sum == 0;
    };
    EXPECT_TRUE(none({ at9(0, 40), at9(7'200, 45) })) << "two hours apart";
    EXPECT_TRUE(none({ at9(0, 40), at9(600, 5) })) << "a drop";
    EXPECT_TRUE(none({ at9(0, 40), at9(600, 45, 3'600) })) << "another cycle";
    EXPECT_TRUE(none({ at9(-600, 40), at9(-300, 45) })) << "before the start";

    const Date sunday = utc.instant(2026, 12, 13, 22, 0);
    const Date saturday = utc.instant(2026, 12, 12, 22, 0);
    // Each pair has its own reset and so its own cycle. The start lies one second before the first
    // Saturday reading, and Sunday is the last row, 6.
    table = AllowanceInsights::weekdayHourIncreases(
        { { sunday, 1, sunday }, { sunday + Seconds(60), 3, sunday }, { saturday, 1, saturday },
            { saturday + Seconds(60), 2, saturday } },
        saturday - Seconds(1), utc, 1'800);
    EXPECT_EQ(table[6][22], 2);
    EXPECT_EQ(table[5][22], 1);
}

} // namespace
} // namespace tallyvane
