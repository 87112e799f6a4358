/*
 * Checks how recorded gauge buckets become what the history page draws and says: the time window,
 * the runs of a line, the axis ranges and labels, the chart blocks and the readout text. Buckets
 * are placed relative to one fixed clock, and recentBuckets filters them before points, timeRange,
 * nearest, holdsBattery or blocks uses them. The filter returns pointers into the caller's vector,
 * so that vector must stay alive and unchanged while the results are in use.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/System/Page/SystemHistoryContent.h"

namespace tallyvane {
namespace {

// This is 2033-05-18 03:33:20 UTC. The weekday and times in the expected readouts follow from it,
// so changing it means changing those texts too.
const Date kHistoryNow = dateFromUnixSeconds(2'000'000'000);

GaugeBucket historyBucket(double secondsBeforeNow, std::map<std::string, double> values, std::int64_t length = 60)
{
    GaugeBucket result;
    result.start = kHistoryNow - Seconds(secondsBeforeNow);
    result.seconds = length;
    for (const auto& [key, value] : values) {
        result.sums[key] = value * 2;
        result.counts[key] = 2;
    }
    return result;
}

// Gives the run number of each point drawn for the CPU metric, in order. Buckets without that
// metric add no entry, so the result can be shorter than the input.
std::vector<int> runs(const std::vector<GaugeBucket>& buckets)
{
    std::vector<int> result;
    for (const auto& point : SystemHistoryContent::points(
             SystemHistoryContent::recentBuckets(buckets, kHistoryNow), "cpu.total", "Average", 1))
        result.push_back(point.run);
    return result;
}

TEST(SystemHistoryContent, RunsBreakBeyondThreeBucketLengths)
{
    // The distance is measured between bucket starts: 1000 - 820 = 180 s is exactly three lengths
    // of 60 s and stays one run, while the 181 s of the next case starts run 1.
    EXPECT_EQ(runs({ historyBucket(1000, { { "cpu.total", 1 } }), historyBucket(820, { { "cpu.total", 2 } }) }),
        (std::vector<int> { 0, 0 }));
    EXPECT_EQ(runs({ historyBucket(1000, { { "cpu.total", 1 } }), historyBucket(819, { { "cpu.total", 2 } }) }),
        (std::vector<int> { 0, 1 }));
    // Where an hourly bucket is followed by a minute one, the limit is 3 × 3600 = 10'800 s. Taking
    // the later bucket's length instead would allow only 180 s and break the line at that change
    // of length.
    EXPECT_EQ(runs({ historyBucket(50'000, { { "cpu.total", 1 } }, 3600),
                  historyBucket(50'000 - 10'800, { { "cpu.total", 2 } }) }),
        (std::vector<int> { 0, 0 }));
    EXPECT_EQ(runs({ historyBucket(50'000, { { "cpu.total", 1 } }, 3600),
                  historyBucket(50'000 - 10'801, { { "cpu.total", 2 } }) }),
        (std::vector<int> { 0, 1 }));
    // A bucket without the metric neither breaks the line nor counts as zero.
    EXPECT_EQ(runs({ historyBucket(300, { { "cpu.total", 1 } }), historyBucket(240, { { "memory.swap", 1 } }),
                  historyBucket(180, { { "cpu.total", 2 } }) }),
        (std::vector<int> { 0, 0 }));
}

TEST(SystemHistoryContent, WindowIsTheLast48HoursWithoutAnUpperEnd)
{
    // 48 hours are 172'800 s and the lower edge is exclusive, so the first bucket drops out and
    // the one a second younger stays.
    const std::vector<GaugeBucket> buckets { historyBucket(172'800, { { "cpu.total", 1 } }),
        historyBucket(172'799, { { "cpu.total", 2 } }), historyBucket(-30, { { "cpu.total", 3 } }) };
    const auto recent = SystemHistoryContent::recentBuckets(buckets, kHistoryNow);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0], &buckets[1]);
    // A bucket begun after the page's clock widens the range instead of turning it around.
    const auto [from, to] = SystemHistoryContent::timeRange(recent, kHistoryNow);
    EXPECT_EQ(from, buckets[1].start);
    EXPECT_EQ(to, kHistoryNow + Seconds(30));
    // With no bucket at or before the clock, the range starts at the clock rather than at the
    // first bucket.
    const std::vector<GaugeBucket> onlyFuture { historyBucket(-90, { { "cpu.total", 3 } }) };
    const auto future
        = SystemHistoryContent::timeRange(SystemHistoryContent::recentBuckets(onlyFuture, kHistoryNow), kHistoryNow);
    EXPECT_EQ(future.first, kHistoryNow);
    EXPECT_EQ(future.second, kHistoryNow + Seconds(90));
    EXPECT_EQ(SystemHistoryContent::timeRange({}, kHistoryNow), std::pair(kHistoryNow, kHistoryNow));
    // The target lies beyond the last bucket, which is still the answer at 30 s away.
    EXPECT_EQ(SystemHistoryContent::nearest(recent, kHistoryNow + Seconds(60)), &buckets[2]);
}

TEST(SystemHistoryContent, MemoryScaleAndAxisLabels)
{
    // An empty list gives 1.1, and points that are all zero give 1, which keeps the axis from
    // collapsing to no height. Otherwise the top leaves a tenth above the largest value, whatever
    // its series or position: 3 × 1.1 = 3.3.
    EXPECT_DOUBLE_EQ(SystemHistoryContent::memoryTop({}), 1.1);
    EXPECT_DOUBLE_EQ(SystemHistoryContent::memoryTop({ { kHistoryNow, 0, "Swap", 0 } }), 1);
    EXPECT_NEAR(SystemHistoryContent::memoryTop({ { kHistoryNow, 3, "Swap", 0 }, { kHistoryNow, 1, "Compressed", 0 } }),
        3.3, 1e-12);
    EXPECT_EQ(SystemHistoryContent::axisLabel(1.9, "GB"), "1.9 GB");
    // The marks of the smallest memory chart (0 to 1.1 GB) read apart.
    std::vector<std::string> marks;
    for (const double tick : ChartScale::valueTicks(0, SystemHistoryContent::memoryTop({}), 3))
        marks.push_back(SystemHistoryContent::axisLabel(tick, "GB"));
    EXPECT_EQ(marks, (std::vector<std::string> { "0 GB", "0.5 GB", "1 GB" }));
    // On an axis a NaN reads as zero, unlike in the readout, where a missing value is a dash.
    EXPECT_EQ(SystemHistoryContent::axisLabel(NAN, "GB"), "0 GB");
    EXPECT_EQ(SystemHistoryContent::axisLabel(50, "%"), "50%");
    EXPECT_EQ(SystemHistoryContent::axisLabel(NAN, "%"), "0%");
}

TEST(SystemHistoryContent, ReadoutOfTheNearestBucketEarlierOnTies)
{
    const auto zone = *Calendar::named("UTC");
    // battery.external is averaged over the bucket and so can be a fraction: 0.5 counts as on the
    // charger, 0.49 does not.
    const std::vector<GaugeBucket> buckets {
        historyBucket(120,
            { { "cpu.total", 12.4 }, { "memory.compressed", 1.4 * 1'073'741'824 }, { "memory.swap", 536'870'912 },
                { "battery.charge", 86.5 }, { "battery.external", 0.5 } }),
        historyBucket(60, { { "battery.external", 0.49 } }),
        historyBucket(0, { { "battery.external", 1 } }),
        historyBucket(-30, { { "cpu.total", 5 } }),
    };
    const auto recent = SystemHistoryContent::recentBuckets(buckets, kHistoryNow);
    // 90 s back is 30 s from both buckets[0] and buckets[1], so this is a true tie.
    const auto* first = SystemHistoryContent::nearest(recent, kHistoryNow - Seconds(90));
    ASSERT_EQ(first, &buckets[0]);
    ASSERT_TRUE(SystemHistoryContent::holdsBattery(recent));
    // 2033-05-18 03:31 UTC is a Wednesday.
    EXPECT_EQ(SystemHistoryContent::readout(*first, true, zone, ClockText::HourCycle::twelveHour),
        "Wed 3:31 AM \u00b7 CPU 12% \u00b7 compressed 1.4 GB \u00b7 swap 512 MB \u00b7 battery 87% on charger");
    EXPECT_EQ(SystemHistoryContent::readout(buckets[1], true, zone, ClockText::HourCycle::twentyFourHour),
        "Wed 03:32 \u00b7 CPU \u2014 \u00b7 compressed \u2014 \u00b7 swap \u2014 \u00b7 battery \u2014");
    // The charger state is reported even when the charge itself is unknown.
    EXPECT_TRUE(SystemHistoryContent::readout(buckets[2], true, zone, ClockText::HourCycle::twentyFourHour)
                    .ends_with("battery \u2014 on charger"));
    // A bucket without any battery reading, beside the battery chart, says so.
    EXPECT_EQ(SystemHistoryContent::readout(buckets[3], true, zone, ClockText::HourCycle::twentyFourHour),
        "Wed 03:33 \u00b7 CPU 5% \u00b7 compressed \u2014 \u00b7 swap \u2014 \u00b7 battery \u2014");
    EXPECT_EQ(SystemHistoryContent::nearest({}, kHistoryNow), nullptr);

    // Without a battery reading in the window there is neither a battery chart nor a battery part.
    const std::vector<GaugeBucket> desktop { historyBucket(-30, { { "cpu.total", 5 } }) };
    const auto desktopRecent = SystemHistoryContent::recentBuckets(desktop, kHistoryNow);
    EXPECT_FALSE(SystemHistoryContent::holdsBattery(desktopRecent));
    EXPECT_EQ(SystemHistoryContent::blocks(desktopRecent, kHistoryNow).size(), 2U);
    EXPECT_EQ(SystemHistoryContent::blocks(recent, kHistoryNow).size(), 3U);
    // Passing false leaves the battery part out altogether, whereas true with no reading ends in a
    // dash.
    EXPECT_EQ(SystemHistoryContent::readout(desktop[0], false, zone, ClockText::HourCycle::twentyFourHour),
        "Wed 03:33 \u00b7 CPU 5% \u00b7 compressed \u2014 \u00b7 swap \u2014");
}

TEST(SystemHistoryContent, BlocksColourTheSeriesPresentInTextOrderAndBreakLinesBetweenRuns)
{
    // The starts are 60 s and then 2880 s apart; the second distance is over the limit of 180 s,
    // so the readings form two runs.
    const std::vector<GaugeBucket> buckets { historyBucket(3000, { { "memory.swap", 3 * 1'073'741'824.0 } }),
        historyBucket(2940, { { "memory.swap", 2 * 1'073'741'824.0 } }),
        historyBucket(60, { { "memory.swap", 1'073'741'824.0 } }) };
    const auto blocks
        = SystemHistoryContent::blocks(SystemHistoryContent::recentBuckets(buckets, kHistoryNow), kHistoryNow);
    ASSERT_EQ(blocks.size(), 2u) << "no battery chart without a battery reading";
    const auto& memory = blocks[1];
    EXPECT_EQ(memory.title, "Memory");
    EXPECT_EQ(memory.height, 110);
    ASSERT_EQ(memory.legend, (std::vector<std::string> { "Swap" }));
    ASSERT_EQ(memory.content.series.size(), 1u);
    EXPECT_EQ(memory.content.series[0].colorKey, "purple"); // the palette's first colour
    const auto& points = memory.content.series[0].points;
    // Three readings and one separator: the NaN at index 2 sits between the runs so that no line
    // is drawn across the pause.
    ASSERT_EQ(points.size(), 4u); // two runs with a gap between them
    EXPECT_TRUE(std::isnan(points[2].y));
    EXPECT_DOUBLE_EQ(points[0].y, 3);
    EXPECT_NEAR(memory.content.yDomain->second, 3.3, 1e-12);
    // The CPU block is kept without any CPU reading, with its fixed scale of 0 to 100 and no
    // series.
    EXPECT_EQ(blocks[0].content.yDomain, std::pair(0.0, 100.0));
    EXPECT_TRUE(blocks[0].content.series.empty());
    // The time axis begins at the oldest bucket in the window, here 3000 s back, not at the full
    // 48 hours.
    EXPECT_EQ(memory.content.xDomain->first, unixSeconds(buckets[0].start));
    EXPECT_EQ(memory.content.xDomain->second, unixSeconds(kHistoryNow));
}

} // namespace
} // namespace tallyvane
