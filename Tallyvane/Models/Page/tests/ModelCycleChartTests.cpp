// The weekly cycle chart's points, marks, read-out and legend from hand-made insights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Models/Page/ModelCycleChart.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"
#include "Tallyvane/Models/Plots/AllowanceLines.h"

namespace tallyvane {
namespace {

using namespace pagetest;

// Builds `ModelCycleChart` from insights whose readings are pairs of hour and percent used, and
// checks what it derives before anything is drawn: labelled points, series, notes, ticks, read-out
// and legend. Tests set `hover` first where they need it, then ask for `content` or `readout`.
// `findSeries` matches the exact name, case included, and returns null when there is none. Its
// pointer leads into the content passed in, so a content whose series is read further must be kept
// in a variable; temporaries serve only for comparisons with null.
const ChartSeries* findSeries(const ChartContent& content, const std::string& name)
{
    const auto found = std::ranges::find(content.series, name, &ChartSeries::name);
    return found == content.series.end() ? nullptr : &*found;
}

// Keeps the order of the content, so comparing the result checks the order of the series as well
// as their presence.
std::vector<std::string> seriesNames(const ChartContent& content)
{
    std::vector<std::string> names;
    for (const auto& series : content.series)
        names.push_back(series.name);
    return names;
}

TEST(ModelCycleChart, SegmentsSplitOnlyAfterGapsLongerThanTheLimitAndHoursOutsideTheWeekAreSkipped)
{
    // Hours -1 (before the start) counts as the previous reading; 168 is kept, a second later not.
    ModelCycleChart chart(
        insights({ { -1, 1 }, { 1, 2 }, { 4, 3 }, { 7.0 + 1.0 / 3600, 4 }, { 168, 5 }, { 168 + 1.0 / 3600, 6 } }, 0));
    const auto points = chart.points();
    // Two of the six readings are dropped, the one at hour -1 and the one a second past 168.
    ASSERT_EQ(points.size(), 4u);
    // -1 → 1: 2 h; 1 → 4: exactly 3 h stays; 4 → 7 h 1 s: 3 h 1 s starts segment 1.
    const std::string reset = secondsText(chart.insights.current->reset);
    // A point's series is its cycle's reset in seconds followed by the segment number, which
    // counts from 0.
    EXPECT_EQ(points[0].series, reset + "-0");
    EXPECT_EQ(points[1].series, reset + "-0");
    EXPECT_EQ(points[2].series, reset + "-1");
    EXPECT_EQ(points[3].series, reset + "-2") << "161 h after the previous reading";
    EXPECT_EQ(points[3].hours, 168);
    EXPECT_TRUE(std::ranges::all_of(points, &ModelCycleChart::Point::current));
    // Every point made has an identity of its own, new each time the list is built.
    EXPECT_TRUE(std::ranges::none_of(points, [](const auto& point) { return point.id.isNull(); }));
    EXPECT_NE(points[0].id, points[1].id);
    EXPECT_NE(chart.points()[0].id, points[0].id);

    // Step line: level to the next hour, then up; a new segment breaks the line.
    const auto content = chart.content();
    const auto* line = findSeries(content, "This cycle");
    ASSERT_NE(line, nullptr);
    // Segment 0 steps through (1, 2), (4, 2) and (4, 3); then come a NaN gap, the single point of
    // segment 1, another gap and the single point of segment 2, seven in all.
    ASSERT_EQ(line->points.size(), 7u);
    EXPECT_EQ(line->points[1].x, 4);
    EXPECT_EQ(line->points[1].y, 2);
    EXPECT_EQ(line->points[2].y, 3);
    EXPECT_TRUE(std::isnan(line->points[3].y));
}

// Drawn lines must equal the step lines of the labelled points: every cycle and every segment of
// one a run of its own, a gap between runs, readings outside the week left out.
TEST(ModelCycleChart, LinesAreTheStepLinesOfTheLabelledPoints)
{
    // Hours -2 and 170 fall outside the week; the 7 hours from 2 to 9 split the remaining four
    // readings into two segments.
    auto value = insights({ { -2, 1 }, { 1, 2 }, { 2, 3 }, { 9, 4 }, { 10, 4 }, { 170, 9 } }, 0);
    // Oldest first, as the chart expects its past cycles. The 6 hours between readings 2 and 8
    // give each of these cycles two segments.
    for (int week = 10; week >= 1; --week)
        value.past.push_back(cycle(kCycleStart - week * kWeek, { { 0, 1 }, { 2, double(week) }, { 8, 7 }, { 9, 8 } }));
    value.past.push_back(cycle(kCycleStart - kWeek, { { 30, 3 }, { 31, 4 } })); // shares the last reset
    const ModelCycleChart chart(value);
    std::vector<AllowanceLinePoint> past;
    std::vector<AllowanceLinePoint> current;
    // Points arrive in drawing order, so splitting them by `current` leaves both lists ready to be
    // stepped.
    for (const auto& point : chart.points())
        (point.current ? current : past).push_back({ point.hours, point.used, point.series });
    // Of the eleven past cycles the last eight are kept: weeks 7 to 1 with four readings each, and
    // the added one with two.
    ASSERT_EQ(past.size(), 4u * 7 + 2);
    const auto content = chart.content();
    const auto* pastLine = findSeries(content, "Previous cycles");
    const auto* currentLine = findSeries(content, "This cycle");
    ASSERT_TRUE(pastLine && currentLine);
    // Gaps are NaN, which does not equal itself, so two gaps must be matched explicitly or equal
    // lines would compare as different.
    const auto same = [](const std::vector<ChartPoint>& drawn, const std::vector<ChartPoint>& expected) {
        return std::ranges::equal(drawn, expected, [](const ChartPoint& a, const ChartPoint& b) {
            return a.x == b.x && (a.y == b.y || (std::isnan(a.y) && std::isnan(b.y)));
        });
    };
    EXPECT_TRUE(same(pastLine->points, AllowanceLines::stepped(past)));
    EXPECT_TRUE(same(currentLine->points, AllowanceLines::stepped(current)));
    EXPECT_EQ(std::ranges::count_if(currentLine->points, [](const ChartPoint& p) { return std::isnan(p.y); }), 1)
        << "one gap: 2 h to 9 h";
}

TEST(ModelCycleChart, OnlyTheLastEightPastCyclesAreDrawnAndCounted)
{
    for (const auto& [count, label] : std::vector<std::pair<std::size_t, std::string>> {
             { 1, "Your previous cycle" }, { 2, "Your previous 2 cycles" }, { 12, "Your previous 8 cycles" } }) {
        ModelCycleChart chart(insights({ { 1, 1 } }, count));
        const auto points = chart.points();
        const auto past = std::ranges::count(points, false, &ModelCycleChart::Point::current);
        // Each of these past cycles has two readings, so 12 cycles leave 8 × 2 = 16 points.
        EXPECT_EQ(past, std::ptrdiff_t(2 * std::min<std::size_t>(count, 8))) << count;
        // The oldest kept cycle comes first; its first reading is 5 × its age in weeks.
        EXPECT_EQ(points.front().used, 5.0 * double(std::min<std::size_t>(count, 8))) << count;
        const auto legend = chart.legend();
        ASSERT_GE(legend.size(), 3u);
        // The label counts the cycles drawn, not those supplied: 12 supplied read as 8.
        EXPECT_EQ(legend[1].label, label);
        EXPECT_EQ(legend.back().label, "Cap");
    }
}

TEST(ModelCycleChart, StartBandOnlyForAFirstCycleThatBeganWithoutReadings)
{
    // A first reading at hour 6 is still no late start; at 6.5 the band appears and ends exactly
    // at that reading.
    EXPECT_EQ(findSeries(ModelCycleChart(insights({ { 6, 1 } }, 0)).content(), "No readings yet"), nullptr);
    const auto band = ModelCycleChart(insights({ { 6.5, 1 }, { 9, 2 } }, 0)).content();
    const auto* series = findSeries(band, "No readings yet");
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->points.front().x, 0);
    EXPECT_EQ(series->points.front().x1, 6.5);
    EXPECT_TRUE(std::ranges::any_of(band.notes, [](const ChartNote& note) { return note.text == "No readings yet"; }));
    // The same late start after a previous cycle gets no band.
    EXPECT_EQ(findSeries(ModelCycleChart(insights({ { 6.5, 1 } }, 1)).content(), "No readings yet"), nullptr);
}

TEST(ModelCycleChart, ProjectionIsCappedAtOneHundred)
{
    struct Case {
        double average, recent, wedgeLow, wedgeHigh, lineEnd;
    };
    // The wedge lies between the two estimates, whichever is larger, and stops at 100. The line
    // ends at their mean, taken before capping: 90 and 140 give 115, drawn as 100, while 140 and
    // 40 give 90, where capping first would give 70.
    for (const auto& c : std::vector<Case> { { 90, 140, 90, 100, 100 }, { 140, 40, 40, 100, 90 } }) {
        auto value = insights({ { 1, 10 }, { 50, 30 } }, 0, 50);
        value.projection = AllowanceProjection { 30, value.current->reset, 50 * kHour, kWeek, c.average, c.recent };
        const auto content = ModelCycleChart(value).content();
        // Two series differ only in the case of their first letter: the filled wedge and the
        // dashed line through it.
        const auto* wedge = findSeries(content, "Projection");
        const auto* line = findSeries(content, "projection");
        ASSERT_TRUE(wedge && line);
        EXPECT_EQ(wedge->points[0].x, 50);
        // Upper and lower edge meet at the present usage, so the wedge opens from a single point
        // at hour 50.
        EXPECT_EQ(wedge->points[0].y, 30);
        EXPECT_EQ(wedge->points[0].y0, 30);
        EXPECT_EQ(wedge->points[1].x, 168);
        EXPECT_EQ(wedge->points[1].y0, c.wedgeLow);
        EXPECT_EQ(wedge->points[1].y, c.wedgeHigh);
        EXPECT_EQ(line->points[1].y, c.lineEnd);
        EXPECT_EQ(line->dashPattern, (std::vector<double> { 4, 4 }));
    }
    // One estimate missing: no wedge, no line.
    auto partial = insights({ { 1, 10 } }, 0);
    partial.projection = AllowanceProjection { 10, partial.current->reset, 0, kWeek, std::nullopt, std::nullopt };
    EXPECT_EQ(findSeries(ModelCycleChart(partial).content(), "Projection"), nullptr);
}

TEST(ModelCycleChart, WithoutACurrentCycleOnlyCapPastLinesAndLegendRemain)
{
    auto value = insights({}, 2);
    value.current.reset();
    // The projection has both estimates, yet without a current cycle neither its wedge nor its
    // line may appear in the list below.
    value.projection = AllowanceProjection { 10, value.now, 0, kWeek, 20, 30 };
    ModelCycleChart chart(value);
    chart.hover = 40;
    const auto content = chart.content();
    EXPECT_EQ(seriesNames(content), (std::vector<std::string> { "Cap", "Previous cycles", "This cycle", "Selected" }));
    // The ticks keep their places but lose their day names when there is no current cycle to date
    // them.
    EXPECT_TRUE(std::ranges::all_of(*content.xTicks, [](const auto& tick) { return tick.second.empty(); }));
    // Hovering still draws the Selected rule but yields no read-out.
    EXPECT_FALSE(chart.readout());
    EXPECT_EQ(chart.legend().size(), 4u);
}

TEST(ModelCycleChart, AxesNowRuleAndDayLabels)
{
    auto value = insights({ { 1, 10 } }, 0, 50);
    ModelCycleChart chart(value, usFormat());
    // Without a weekly window the label keeps its separator and leaves the percentage out.
    EXPECT_EQ(chart.nowLabel(), "Now · ");
    value.weekly = UsageWindow { "7 days", 41.6, std::nullopt, std::nullopt };
    // With the window set, 41.6 is rounded to 42.
    chart = ModelCycleChart(value, usFormat());
    EXPECT_EQ(chart.nowLabel(), "Now · 42%");
    const auto content = chart.content();
    const auto* now = findSeries(content, "Now");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->points.front().x, 50);
    // Seven days need eight marks; the last, at 168, closes the week and has no name because no
    // day of this cycle starts there.
    ASSERT_EQ(content.xTicks->size(), 8u);
    EXPECT_EQ(content.xTicks->front().second, "Mon 7");
    EXPECT_EQ((*content.xTicks)[6].second, "Sun 13");
    EXPECT_EQ(content.xTicks->back(), (std::pair<double, std::string> { 168, "" }));
    EXPECT_EQ(content.yTicks->back(), (std::pair<double, std::string> { 100, "100%" }));
    // Hours outside the week are moved to its nearer end, 0 or 168.
    EXPECT_EQ(ModelCycleChart::clampedHour(-3), 0);
    EXPECT_EQ(ModelCycleChart::clampedHour(200), 168);
}

TEST(ModelCycleChart, ReadoutTakesTheEarlierOfTwoEquallyNearReadingsAndTheRangeOfPreviousCycles)
{
    auto value = insights({ { 47.5, 20 }, { 52.5, 25 } }, 0);
    value.past = { cycle(kCycleStart - 2 * kWeek, { { 49, 12.7 } }), cycle(kCycleStart - kWeek, { { 51, 34.6 } }) };
    ModelCycleChart chart(value, usFormat());
    // Both readings, at 47.5 and 52.5, are 2.5 hours away; the earlier one, 20 %, must win.
    chart.hover = 50;
    auto readout = chart.readout();
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->thisCycle, "This cycle 20%");
    // The low end 12.7 is shown as 12 and the high end 34.6 as 35, so the printed range still
    // covers both readings.
    EXPECT_EQ(readout->previous, "Previous cycles 12–35%");
    // The cycle starts on Monday 7 at midnight, and 50 hours later it is Wednesday at 2:00.
    EXPECT_EQ(readout->time, "Wed 9, 2:00 AM");

    // The nearest reading is now 47.5 hours back, too far to stand for the pointer's hour: the
    // current cycle says so in words, while the line for previous cycles is left out.
    chart.hover = 100;
    readout = chart.readout();
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->thisCycle, "This cycle: no reading");
    EXPECT_FALSE(readout->previous);
}

} // namespace
} // namespace tallyvane
