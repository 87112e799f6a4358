#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// A time axis over [low, high] with a low flat line and no value marks, so only the time axis
// draws lines across the plot.
ChartContent timeAxis(double low, double high)
{
    ChartSeries line;
    line.fixedColor = QColor(0, 0, 0);
    line.points = { { low, 1 }, { high, 1 } };
    ChartContent content;
    content.series = { line };
    content.xDomain = std::pair(low, high);
    content.yDomain = std::pair(0.0, 10.0);
    content.yTicks = std::vector<std::pair<double, std::string>> {};
    return content;
}

// Every span from a minute to a year, starting at a midnight (as the ranges of whole days do) or
// inside a day, gets a handful of marks inside it with labels that tell them apart.
TEST(TimeAxis, EverySpanGetsAFewDistinctMarks)
{
    const auto berlin = Calendar::named("Europe/Berlin").value();
    const std::vector<std::pair<std::string, double>> spans { { "1 min", kMinute }, { "10 min", 10 * kMinute },
        { "1 h", kHour }, { "6 h", 6 * kHour }, { "1 day", kDay }, { "2 days", 2 * kDay }, { "7 days", 7 * kDay },
        { "10 days", 10 * kDay }, { "14 days", 14 * kDay }, { "29 days", 29 * kDay }, { "30 days", 30 * kDay },
        { "31 days", 31 * kDay }, { "60 days", 60 * kDay }, { "90 days", 90 * kDay }, { "365 days", 365 * kDay } };
    for (const double start :
        { unixSeconds(berlin.instant(2026, 11, 19, 0, 0)), unixSeconds(berlin.instant(2026, 3, 4, 9, 17)) }) {
        for (const auto& [name, span] : spans) {
            const std::string what = name + " from " + std::to_string(int64_t(start));
            ChartView chart;
            chart.setCalendar(berlin);
            chart.setHourCycle(ClockText::HourCycle::twelveHour);
            chart.resize(600, 300);
            chart.setContent(timeAxis(start, start + span));
            const auto ticks = chart.xTicks();
            EXPECT_GE(ticks.size(), 2u) << what;
            EXPECT_LE(ticks.size(), 5u) << what;
            for (const double tick : ticks) {
                EXPECT_GE(tick, start) << what;
                EXPECT_LE(tick, start + span) << what;
            }
            const auto labels = chart.xTickLabels();
            EXPECT_EQ(std::set(labels.begin(), labels.end()).size(), labels.size()) << what;
        }
    }
}

// Columns of the plot, left and right edges aside, that a line crosses from `top` to `bottom`
// (device rows): groups of neighbouring columns count once.
int linesDown(const QImage& image, const QRectF& plot, double ratio, int top, int bottom, QColor paper)
{
    int lines = 0;
    bool previous = false;
    for (int x = int((plot.left() + 3) * ratio); x < int((plot.right() - 3) * ratio); ++x) {
        const auto runs = runsAlongColumn(image, x, top, bottom, paper, 4);
        const bool crossed = runs.size() == 1 && runs.front().inked;
        lines += crossed && !previous;
        previous = crossed;
    }
    return lines;
}

// The bandwidth page's 30 days: from a midnight 29 days back to a morning. Marks across the month
// draw their grid lines and labels, not one mark at the left edge.
TEST(TimeAxis, ThirtyDaysAreMarkedAcrossTheMonth)
{
    const double low = unixSeconds(Calendar::utc().instant(2026, 11, 19, 0, 0));
    const ChartContent content = timeAxis(low, low + 29 * kDay + 5.75 * kHour);
    for (const Look& look : kLooks) {
        QRectF plot;
        const QImage image = renderChart(
            content, QSize(420, 200), look,
            [](ChartView& chart) { chart.setHourCycle(ClockText::HourCycle::twelveHour); }, &plot);
        keep(image, "thirty-days " + look.name());
        const QColor paper = background(look.appearance);
        const int top = int((plot.top() + 2) * look.ratio);
        EXPECT_GE(linesDown(image, plot, look.ratio, top, top + int(30 * look.ratio), paper), 2) << look.name();
        const int under = int((plot.bottom() + 3) * look.ratio);
        const QRect labels(0, under, image.width(), image.height() - under);
        EXPECT_GE(inkGroups(image, labels, Qt::Horizontal, int(4 * look.ratio), paper), 3) << look.name();
        // A label stands in the right half, under the month's later weeks.
        const QRect right(image.width() / 2, under, image.width() / 2, image.height() - under);
        EXPECT_FALSE(inkBounds(image, right, paper, 40).isEmpty()) << look.name();
    }
}

} // namespace
} // namespace tallyvane
