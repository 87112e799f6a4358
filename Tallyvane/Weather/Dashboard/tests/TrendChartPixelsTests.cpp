// The dashboard's trend chart as drawn, light and dark, at 1x and 2x.
#include <gtest/gtest.h>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Weather/Dashboard/TrendChartContent.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

// Twelve hours from 14.3 to 21.8 °C: the domain 12 to 24 °C.
std::vector<WeatherSample> risingDay()
{
    // The steps divide by 11, not 12, because twelve samples span eleven gaps: 10:00 gives 14.3,
    // 13:00 about 16.35 and 21:00 exactly 21.8.
    std::vector<WeatherSample> trend;
    for (int hour = 10; hour < 22; ++hour) {
        WeatherSample sample;
        sample.date = Calendar::utc().instant(2026, 3, 1, hour, 0);
        sample.temperatureC = 14.3 + (hour - 10) * 7.5 / 11;
        trend.push_back(sample);
    }
    return trend;
}

// Draws the chart in each look and measures the image: grid lines by their coverage of a row,
// value labels by counting groups of ink, the rule by its runs along one column.
TEST(TrendChartPixels, ValueMarksAtTheBoundsAndMidpointAndTheRuleDashesTwoOnThree)
{
    const auto trend = risingDay();
    const auto content = TrendChartContent::chart(trend, TrendChartContent::Metric::temperature,
        TemperatureUnit::celsius, 3, Calendar::utc(), ClockText::HourCycle::twelveHour);
    // Stops the test on failure, since the mapping to pixels below has 12 and 24 written into it.
    ASSERT_EQ(content.yDomain, std::pair(12.0, 24.0));
    for (const Look& look : kLooks) {
        QRectF plot;
        std::pair<double, double> xRange;
        const QImage image = renderChart(
            content, QSize(300, 130), look, [&](ChartView& chart) { xRange = chart.xRange(); }, &plot);
        keep(image, "weather-trend " + look.name());
        const QColor paper = background(look.appearance);
        // Gives a height in points, 12 at the plot's bottom and 24 at its top; each use multiplies
        // by the look's ratio to reach image pixels.
        const auto y = [&](double celsius) { return plot.bottom() - (celsius - 12) / 12 * plot.height(); };
        for (const double mark : { 12.0, 18.0, 24.0 })
            EXPECT_GT(rowCoverage(image, int(y(mark) * look.ratio), int((plot.left() + 2) * look.ratio),
                          int((plot.right() - 2) * look.ratio), paper),
                0.95)
                << look.name() << " grid line at " << mark;
        // The strip left of the plot, taken 8 points higher and lower so that the labels of the
        // two bounds fit in whole.
        const QRect axis(QPoint(0, int((plot.top() - 8) * look.ratio)),
            QPoint(int((plot.left() - 6) * look.ratio), int((plot.bottom() + 8) * look.ratio)));
        EXPECT_EQ(inkGroups(image, axis, Qt::Vertical, int(2 * look.ratio), paper), 3) << look.name();

        // The rule stands at trend[3], the sample whose index was passed to chart() above.
        const double x
            = plot.left() + (unixSeconds(trend[3].date) - xRange.first) / (xRange.second - xRange.first) * plot.width();
        // Rounded in points before scaling, so the column is the left edge of a whole point: x =
        // 100.3 gives 100, which is column 200 at 2x.
        const int column = int(std::lround(x - 0.5) * look.ratio);
        // The scan starts a point under the 24 line and ends at 19.5, above both the 18 line and
        // the curve, which is near 16.35 here, so it meets the rule alone.
        const auto dashes = innerDashLengths(
            runsAlongColumn(image, column, int((y(24) + 1) * look.ratio), int(y(19.5) * look.ratio), paper, 30));
        ASSERT_GE(dashes.size(), 4u) << look.name();
        // Even runs are dashes and odd ones gaps: 2 and 3 pixels at 1x, 4 and 6 at 2x.
        for (std::size_t i = 0; i < dashes.size(); ++i)
            EXPECT_EQ(dashes[i], (i % 2 ? 3 : 2) * look.ratio) << look.name() << " run " << i;
    }
}

// The value marks' grid lines are the secondary text colour at 16 %: measured where no other mark
// crosses them, the weight each lays over the window is that opacity times a point's pixels.
TEST(TrendChartPixels, GridLinesAreTheSecondaryColourAtSixteenPercent)
{
    const auto trend = risingDay();
    // No index is passed here, unlike in the test above, so that no dashed rule crosses the lines.
    const auto content = TrendChartContent::chart(trend, TrendChartContent::Metric::temperature,
        TemperatureUnit::celsius, std::nullopt, Calendar::utc(), ClockText::HourCycle::twelveHour);
    for (const Look& look : kLooks) {
        QRectF plot;
        const QImage image = renderChart(content, QSize(300, 130), look, {}, &plot);
        keep(image, "weather-trend-grid " + look.name());
        const QColor paper = background(look.appearance);
        QColor secondary;
        {
            // The colour is read while this look's appearance is in force.
            const AppearanceScope scope(look.appearance);
            secondary = TextStyles::color(Tone::secondary);
        }
        // The tone's own alpha goes into the expected weight and is then taken off the colour, or
        // it would count twice.
        const double expected = secondary.alphaF() * 0.16;
        secondary.setAlpha(255);
        // The line starts at 14.3 °C on the left and reaches 18 °C only past the middle.
        const int from = int((plot.left() + 12) * look.ratio);
        const int to = int((plot.left() + 40) * look.ratio);
        for (const double mark : { 18.0, 24.0 }) {
            const int row = int((plot.bottom() - (mark - 12) / 12 * plot.height()) * look.ratio);
            const double weight = levelLineWeight(image, row, from, to, paper, secondary, int(2 * look.ratio));
            EXPECT_NEAR(weight / look.ratio, expected, 0.015) << look.name() << " grid line at " << mark;
        }
    }
}

} // namespace
} // namespace tallyvane
