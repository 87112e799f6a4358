/*
 * Checks how a list of rate readings becomes the traffic history: which readings fall in the
 * window, the unit and axis top, the breaks between segments, the inspected reading and the chart
 * series. Evaluation holds the inputs, and its content() builds a new TrafficHistoryContent from
 * them, so a test changes one field and evaluates again. The current time, calendar and hour cycle
 * are fixed there, which makes the clock texts exact.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "Tallyvane/Bandwidth/Dashboard/TrafficHistoryContent.h"

namespace tallyvane {
namespace {

const Date kNow = dateFromUnixSeconds(1'765'600'000); // 2025-12-13 04:26:40 UTC

// Places a reading by its age in seconds; a negative age puts it after kNow.
BandwidthRatePoint at(double secondsBeforeNow, double down, double up = 0)
{
    return { kNow - Seconds(secondsBeforeNow), down, up };
}

// The defaults are a ten-minute window, default settings and no inspected time. Changes to a field
// take effect at the next content() call, not in content already built.
struct Evaluation {
    std::vector<BandwidthRatePoint> points;
    BandwidthUISettings settings = {};
    int minutes = 10;
    std::optional<Date> selected = {};

    TrafficHistoryContent content() const
    {
        return TrafficHistoryContent({ .points = points,
            .settings = settings,
            .minutes = minutes,
            .selectedDate = selected,
            .now = kNow,
            .calendar = Calendar::utc(),
            .cycle = ClockText::HourCycle::twentyFourHour });
    }
};

TEST(TrafficHistoryContent, WindowKeepsReadingsBetweenStartAndNowInclusive)
{
    // The window starts 600 s back: 601 is just outside, 600 and 0 lie on its edges and count, and
    // -1 is in the future.
    Evaluation evaluation { { at(601, 1), at(600, 2), at(30, 3), at(0, 4), at(-1, 5) } };
    const auto content = evaluation.content();
    ASSERT_EQ(content.plotSamples().size(), 3u);
    EXPECT_EQ(content.plotSamples().front().point.downloadBps, 2);
    EXPECT_EQ(content.plotSamples().back().point.downloadBps, 4); // a reading stamped after now is left out
    evaluation.minutes = 60;
    // An hour also takes in the reading at 601 s, but still not the one after now.
    EXPECT_EQ(evaluation.content().plotSamples().size(), 4u);
}

TEST(TrafficHistoryContent, EmptyWindowWaitsWithTheSmallestUnit)
{
    for (auto units : { UnitPreference::bytes, UnitPreference::bits }) {
        // The only reading is 700 s old, outside the ten minutes. Its 5e6 rate must not affect the
        // unit.
        Evaluation evaluation { { at(700, 5e6) } };
        evaluation.settings.units = units;
        const auto content = evaluation.content();
        EXPECT_TRUE(content.isEmpty());
        EXPECT_EQ(content.unitLabel(), units == UnitPreference::bits ? "bps" : "B/s");
        // The top stays above zero without data, so the axis keeps a height.
        EXPECT_EQ(content.yTop(), 1);
        EXPECT_EQ(content.inspectionText(), "Peak download 0 " + content.unitLabel());
    }
}

TEST(TrafficHistoryContent, ScaleFollowsPeakOrFixedScale)
{
    struct Case {
        double peak;
        UnitPreference units;
        UnitScale scale;
        const char* unit;
    };
    // In bits the rate is multiplied by 8 before the unit is chosen: 125'000 gives 1'000'000 and
    // reaches Mbps, while 124'999 gives 999'992 and stays at Kbps. The last two rows show that a
    // fixed scale holds however small or large the peak is.
    const Case cases[] = {
        { 999, UnitPreference::bytes, UnitScale::automatic, "B/s" },
        { 1'000, UnitPreference::bytes, UnitScale::automatic, "KB/s" },
        { 125'000, UnitPreference::bits, UnitScale::automatic, "Mbps" },
        { 124'999, UnitPreference::bits, UnitScale::automatic, "Kbps" },
        { 2e9, UnitPreference::bytes, UnitScale::automatic, "GB/s" },
        { 500, UnitPreference::bytes, UnitScale::giga, "GB/s" },
        { 5e9, UnitPreference::bits, UnitScale::kilo, "Kbps" },
    };
    for (const auto& c : cases) {
        // The peak is an upload and the newest reading is zero, so the unit must come from the
        // largest value of both directions, not from the download or the latest reading.
        Evaluation evaluation { { at(20, 1, c.peak), at(10, 0, 0) } };
        evaluation.settings.units = c.units;
        evaluation.settings.unitScale = c.scale;
        EXPECT_EQ(evaluation.content().unitLabel(), c.unit) << c.peak;
    }
}

TEST(TrafficHistoryContent, AxisTopRoundsUpToOneSignificantDigit)
{
    // 12.3 goes up to 20, the next multiple of its leading power of ten. Values that already have
    // one digit, such as 100 and 0.6, stay, and 0 gives 1.
    const std::pair<double, double> cases[]
        = { { 3.7, 4 }, { 12.3, 20 }, { 250, 300 }, { 100, 100 }, { 0.37, 0.4 }, { 0.6, 0.6 }, { 0, 1 } };
    for (const auto& [largest, top] : cases)
        EXPECT_NEAR(TrafficHistoryContent::roundedTop(largest), top, 1e-12) << largest;
    // 500 B/s on a fixed gigabyte scale plots as 5e-7 with a top of 5e-7.
    Evaluation evaluation { { at(5, 500) } };
    evaluation.settings.unitScale = UnitScale::giga;
    EXPECT_NEAR(evaluation.content().yTop(), 5e-7, 1e-18);
}

TEST(TrafficHistoryContent, GapsLongerThanTheThresholdStartNewSegments)
{
    // Interval 3 s: the threshold is 10 s. Exactly 10 s joins, 10.5 s breaks; a gap before the
    // window's first reading does not count.
    Evaluation evaluation { { at(900, 1), at(100, 1), at(90, 1), at(79.5, 1), at(70, 1) } };
    const auto content = evaluation.content();
    // The reading at 900 s is outside the window, which leaves four.
    ASSERT_EQ(content.plotSamples().size(), 4u);
    std::vector<int> segments;
    for (const auto& sample : content.plotSamples())
        segments.push_back(sample.segment);
    // The gaps are 10, 10.5 and 9.5 s, so the segment number rises once, at the third reading.
    EXPECT_EQ(segments, (std::vector<int> { 0, 0, 1, 1 }));
    EXPECT_TRUE(content.showsBreakNote());
    // The chart breaks its lines there: one gap point per direction.
    const auto chart = content.chart();
    ASSERT_GE(chart.series.size(), 2u);
    // Four readings and one NaN point between the segments, at index 2.
    EXPECT_EQ(chart.series[0].points.size(), 5u);
    EXPECT_TRUE(std::isnan(chart.series[0].points[2].y));

    evaluation.settings.samplingIntervalSeconds = 4; // threshold 12 s: no break
    EXPECT_FALSE(evaluation.content().showsBreakNote());
}

TEST(TrafficHistoryContent, InspectionPicksTheNearestReadingWithinTheThreshold)
{
    Evaluation evaluation { { at(100, 2'000, 500), at(80, 4'000, 1'000), at(20, 3'000, 0) } };
    EXPECT_EQ(evaluation.content().inspectionText(), "Peak download 4.00 KB/s");

    // The time shown is that of the reading, 04:25:00, not the selected 04:25:10. Each rate picks
    // its own unit.
    evaluation.selected = kNow - Seconds(90); // 10 s from both: the earlier reading
    auto content = evaluation.content();
    ASSERT_TRUE(content.selectedPoint());
    EXPECT_EQ(content.selectedPoint()->downloadBps, 2'000);
    EXPECT_EQ(content.inspectionText(), "04:25:00 \u00b7 \u2193 2.00 KB/s \u00b7 \u2191 500 B/s");

    // With no reading near enough, the text shows the selected time itself.
    evaluation.selected = kNow - Seconds(50); // 30 s from the nearest: nothing
    content = evaluation.content();
    EXPECT_FALSE(content.selectedPoint());
    EXPECT_EQ(content.inspectionText(), "04:25:50 \u00b7 No reading");

    evaluation.selected = kNow - Seconds(31); // 11 s away
    EXPECT_FALSE(evaluation.content().selectedPoint());
    evaluation.selected = kNow - Seconds(30); // 10 s away: the reading, with its own time
    EXPECT_EQ(evaluation.content().inspectionText(), "04:26:20 \u00b7 \u2193 3.00 KB/s \u00b7 \u2191 0 B/s");
}

TEST(TrafficHistoryContent, ChartShowsLatestMarkersAxisMarksAndTheRule)
{
    // A peak of 3'000 bytes per second selects KB/s, so the plotted values are 3 and 1.5 and the
    // axis top is 3.
    Evaluation evaluation { { at(30, 3'000, 1'500) } };
    auto chart = evaluation.content().chart();
    ASSERT_EQ(chart.series.size(), 4u); // two lines of one point, two point marks, no rule
    EXPECT_EQ(chart.series[2].mark, ChartMark::point);
    EXPECT_DOUBLE_EQ(chart.series[2].points[0].y, 3);
    EXPECT_DOUBLE_EQ(chart.series[3].points[0].y, 1.5);
    ASSERT_TRUE(chart.xTicks);
    ASSERT_EQ(chart.xTicks->size(), 3u);
    // The window runs from 04:16:40 to 04:26:40 with a mark in the middle; the labels drop the
    // seconds and do not round up.
    EXPECT_EQ((*chart.xTicks)[0].second, "04:16");
    EXPECT_EQ((*chart.xTicks)[1].second, "04:21");
    EXPECT_EQ((*chart.xTicks)[2].second, "04:26");
    EXPECT_EQ(chart.yDomain, std::pair(0.0, 3.0));

    // This is 370 s from the only reading, so nothing is selected, yet the rule is still drawn, as
    // the last series.
    evaluation.selected = kNow - Seconds(400);
    chart = evaluation.content().chart();
    ASSERT_EQ(chart.series.size(), 5u);
    EXPECT_EQ(chart.series.back().mark, ChartMark::rule);
    EXPECT_EQ(chart.series.back().dashPattern, (std::vector<double> { 3, 3 }));
    EXPECT_DOUBLE_EQ(chart.series.back().points[0].x, unixSeconds(kNow) - 400);
}

TEST(TrafficHistoryContent, SliderOffsetSpansTheWindow)
{
    // The fraction runs from 0 at the window's start to 1 at now; 0.5 of ten minutes is 300 s
    // back.
    EXPECT_EQ(TrafficHistoryContent::offsetDate(kNow, 10, 1.0), kNow);
    EXPECT_EQ(TrafficHistoryContent::offsetDate(kNow, 60, 0.0), kNow - Seconds(3600));
    EXPECT_EQ(TrafficHistoryContent::offsetDate(kNow, 10, 0.5), kNow - Seconds(300));
}

} // namespace
} // namespace tallyvane
