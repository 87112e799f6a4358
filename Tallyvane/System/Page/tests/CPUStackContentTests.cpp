/*
 * Checks how a series of CPU points becomes a stacked chart: the order of the bands, the extent of
 * each step in time and height, the axis labels and the readout line. The order is worked out
 * first, and the bands are then stacked in it, so each one starts where the sum of those before it
 * ends. The colours come from a function the caller passes in.
 */
#include <gtest/gtest.h>

#include "Tallyvane/System/Page/CPUStackContent.h"

namespace tallyvane {
namespace {

// A fixed zone keeps the clock times and weekdays in the readouts the same on any machine.
const Calendar kStackZone = *Calendar::named("UTC");

CPUPoint stackPoint(double seconds, std::string name, double cores)
{
    return { dateFromUnixSeconds(seconds), std::move(name), cores };
}

TEST(CPUStackContent, BandsRunFromTheLargestTotalWithOtherLast)
{
    // The totals are 1.5 for "large", about 0.3 for "small" and 10 for "Other", which goes last
    // despite being the largest.
    const std::vector<CPUPoint> series { stackPoint(0, "Other", 5), stackPoint(0, "small", 0.1),
        stackPoint(0, "large", 1), stackPoint(10, "Other", 5), stackPoint(10, "small", 0.2),
        stackPoint(10, "large", 0.5) };
    EXPECT_EQ(CPUStackContent::seriesOrder(series), (std::vector<std::string> { "large", "small", "Other" }));
    EXPECT_DOUBLE_EQ(CPUStackContent::totalCores(series, "large"), 1.5);
    EXPECT_EQ(CPUStackContent::totalCores(series, "absent"), 0);
    // "Other" keeps its place even when its total is 0.
    EXPECT_EQ(CPUStackContent::seriesOrder({ stackPoint(0, "Other", 0) }), (std::vector<std::string> { "Other" }));
    // The chart stacks its bands in that order, from the bottom.
    const auto drawn = CPUStackContent::content(series, [](const std::string&) { return QColor(); });
    std::vector<std::string> bands;
    for (const auto& band : drawn.series)
        bands.push_back(band.name);
    EXPECT_EQ(bands, CPUStackContent::seriesOrder(series));
}

TEST(CPUStackContent, AxisTicksOfANearlyIdleMachineStayApart)
{
    // Two decimals keep 0.05 and 0.1 apart, and trailing zeros are dropped. A value too small for
    // two decimals, and NaN, read as "0".
    const std::vector<std::pair<double, std::string>> cases { { 0, "0" }, { 0.001, "0" }, { 0.05, "0.05" },
        { 0.1, "0.1" }, { 0.25, "0.25" }, { 1.5, "1.5" }, { 2, "2" }, { 12, "12" }, { 128, "128" }, { NAN, "0" } };
    for (const auto& [cores, text] : cases)
        EXPECT_EQ(CPUStackContent::coresText(cores), text) << cores;
}

TEST(CPUStackContent, AStepBeyondTwiceTheUsualDistanceLeavesAGap)
{
    const std::vector<CPUPoint> series { stackPoint(0, "Other", 1), stackPoint(600, "Other", 1),
        stackPoint(86'400, "Other", 1) };
    // The usual distance here is 600 s. The second step is followed by a gap, so it ends one usual
    // distance after its time, at 1,200, instead of halfway at 43,500. The third starts at its own
    // time, leaving 1,200 to 86,400 empty.
    const auto content = CPUStackContent::content(series, [](const std::string&) { return QColor(); });
    const auto& points = content.series[0].points;
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[0].x1, 300);
    EXPECT_EQ(points[1].x, 300);
    EXPECT_EQ(points[1].x1, 1200);
    EXPECT_EQ(points[2].x, 86'400);
    EXPECT_EQ(points[2].x1, 87'000);
}

TEST(CPUStackContent, StackedBandsSitOnTheBandsBeforeThem)
{
    const std::vector<CPUPoint> series { stackPoint(0, "a", 1), stackPoint(0, "Other", 0.5), stackPoint(10, "a", 2),
        stackPoint(10, "Other", 0) };
    const auto content = CPUStackContent::content(series, [](const std::string&) { return QColor(Qt::red); });
    ASSERT_EQ(content.series.size(), 2u);
    EXPECT_EQ(content.series[0].name, "a");
    EXPECT_EQ(content.series[1].points[0].y0, 1);
    EXPECT_EQ(content.series[1].points[0].y, 1.5);
    EXPECT_EQ(content.series[1].points[1].y0, 2);
    // Each step meets the next halfway; the first starts at its time, the last stands for one
    // usual step.
    EXPECT_EQ(content.series[0].points[0].x, 0);
    EXPECT_EQ(content.series[0].points[0].x1, 5);
    EXPECT_EQ(content.series[0].points[1].x, 5);
    EXPECT_EQ(content.series[0].points[1].x1, 20);
    // "Other" is drawn translucent, while a named band keeps its colour unchanged. The tolerance
    // is needed because QColor stores alpha as an integer.
    EXPECT_NEAR(content.series[1].fixedColor.alphaF(), 0.45, 0.01);
    EXPECT_EQ(content.series[0].fixedColor, QColor(Qt::red));
}

TEST(CPUStackContent, ReadoutOfTheNearestStepListsItsFourLargestBands)
{
    const std::vector<CPUPoint> series { stackPoint(0, "a", 0.126), stackPoint(0, "Other", 0), stackPoint(600, "a", 1),
        stackPoint(600, "b", 0.9), stackPoint(600, "c", 0.8), stackPoint(600, "d", 0.5),
        stackPoint(600, "Other", 0.07) };
    // With no time chosen the readout is a single space, not an empty string.
    EXPECT_EQ(
        CPUStackContent::readout(series, std::nullopt, true, kStackZone, ClockText::HourCycle::twentyFourHour), " ");
    // Halfway between the two steps reads the earlier one.
    EXPECT_EQ(CPUStackContent::readout(
                  series, dateFromUnixSeconds(300), true, kStackZone, ClockText::HourCycle::twentyFourHour),
        "00:00 \u00b7 0.1 cores busy \u00b7 a 13% \u00b7 Other 0%");
    // A time past the end reads the last step. The total of 3.27 includes "Other", although at
    // 0.07 it is the fifth largest and is not listed. Passing false here puts the weekday before
    // the time; the epoch's first day was a Thursday.
    EXPECT_EQ(CPUStackContent::readout(
                  series, dateFromUnixSeconds(9000), false, kStackZone, ClockText::HourCycle::twentyFourHour),
        "Thu 00:10 \u00b7 3.3 cores busy \u00b7 a 100% \u00b7 b 90% \u00b7 c 80% \u00b7 d 50%");
}

} // namespace
} // namespace tallyvane
