// The dashboard's traffic-history chart as drawn, light and dark, at 1x and 2x.
#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/Dashboard/TrafficHistoryContent.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

const Date kPixelsNow = dateFromUnixSeconds(1'765'600'000);

// Low traffic after one early peak, so the lines stay under the lower half of the plot where the
// inspection is.
std::vector<BandwidthRatePoint> peakThenQuiet()
{
    std::vector<BandwidthRatePoint> points { { kPixelsNow - Seconds(590), 4e6, 1e6 } };
    for (int s = 580; s >= 0; s -= 10)
        points.push_back({ kPixelsNow - Seconds(s), 5e5, 2e5 });
    return points;
}

TrafficHistoryContent inspected(const std::vector<BandwidthRatePoint>& points, Date selected)
{
    return TrafficHistoryContent({ .points = points,
        .settings = {},
        .minutes = 10,
        .selectedDate = selected,
        .now = kPixelsNow,
        .calendar = Calendar::utc(),
        .cycle = ClockText::HourCycle::twentyFourHour });
}

TEST(TrafficHistoryPixels, InspectionRuleAndAboutThreeValueMarks)
{
    const auto points = peakThenQuiet();
    const Date selected = kPixelsNow - Seconds(300);
    const TrafficHistoryContent history = inspected(points, selected);
    for (const Look& look : kLooks) {
        // The rule takes the secondary text colour of the appearance it is built in.
        const AppearanceScope scope(look.appearance);
        QRectF plot;
        std::pair<double, double> xRange;
        const QImage image = renderChart(
            history.chart(), QSize(340, 150), look, [&](ChartView& chart) { xRange = chart.xRange(); }, &plot);
        keep(image, "traffic-history " + look.name());
        const QColor paper = background(look.appearance);
        const double x
            = plot.left() + (unixSeconds(selected) - xRange.first) / (xRange.second - xRange.first) * plot.width();
        const int column = int(std::lround(x - 0.5) * look.ratio);
        const auto dashes = innerDashLengths(runsAlongColumn(image, column, int(plot.top() * look.ratio),
            int((plot.top() + plot.height() * 0.6) * look.ratio), paper, 48));
        ASSERT_GE(dashes.size(), 4u) << look.name();
        for (std::size_t i = 0; i < dashes.size(); ++i)
            EXPECT_EQ(dashes[i], 3 * look.ratio) << look.name() << " run " << i;
        // The value labels on the leading side.
        const QRect axis(QPoint(0, int((plot.top() - 8) * look.ratio)),
            QPoint(int((plot.left() - 6) * look.ratio), int((plot.bottom() + 8) * look.ratio)));
        const int marks = inkGroups(image, axis, Qt::Vertical, int(2 * look.ratio), paper);
        EXPECT_GE(marks, 2) << look.name();
        EXPECT_LE(marks, 4) << look.name();
    }
}

// The desktop turning light or dark while a time is inspected and no reading comes: the chart
// keeps the content it was built with and is painted again, so the inspection rule must come out
// as in a chart built in the new look.
TEST(TrafficHistoryPixels, ALiveAppearanceSwitchDrawsTheInspectionRuleAsAFreshChart)
{
    const auto points = peakThenQuiet();
    const auto build = [&] { return inspected(points, kPixelsNow - Seconds(300)).chart(); };
    for (const Look& look : kLooks)
        EXPECT_EQ(contentUnlikeFresh(build, QSize(340, 150), look, "traffic-history"), 0) << look.name();
}

} // namespace
} // namespace tallyvane
