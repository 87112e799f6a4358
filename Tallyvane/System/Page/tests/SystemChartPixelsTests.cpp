// The per-app CPU chart's axes and the history charts' grid, as drawn in every look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <fmt/format.h>

#include <cmath>
#include <regex>
#include <set>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/System/Page/CPUStackChart.h"
#include "Tallyvane/System/Page/CPUStackContent.h"
#include "Tallyvane/System/Page/SystemHistoryContent.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

// The marks drawn under the plot.
int drawnLabels(const QImage& image, const QRectF& plot, double ratio, QColor paper)
{
    // Right of the value labels, whose lowest is centred on the plot's bottom.
    const QRect band(int(plot.left() * ratio), int((plot.bottom() + 6) * ratio), image.width(), int(12 * ratio));
    return inkGroups(image, band, Qt::Horizontal, int(6 * ratio), paper);
}

// The steps of one app over `span` seconds from `start`, one every `step`.
std::vector<CPUPoint> steps(double start, double span, double step)
{
    std::vector<CPUPoint> series;
    for (double t = start; t <= start + span; t += step)
        series.push_back({ dateFromUnixSeconds(t), "Other", 1 });
    return series;
}

// The chart 560 × 210 points over `content`, in UTC.
void showBands(CPUStackChart& chart, const ChartContent& content)
{
    chart.setCalendar(Calendar::utc());
    chart.resize(560, 210);
    chart.setBands(content);
}

// The top row of the band of `colour` in the plot's column at `x` points: the first row down in
// that colour (the grid lines over it shift it a little); -1 when the column has none.
int bandTop(const QImage& image, const QRectF& plot, double ratio, double x, QColor colour)
{
    const int column = int(std::lround(x * ratio));
    for (int y = int(std::lround(plot.top() * ratio)); y < int(std::lround(plot.bottom() * ratio)); ++y)
        if (!inked(image, { column, y }, colour, 40))
            return y;
    return -1;
}

TEST(SystemChartPixels, CPUTimeAxisHasAboutFiveMarksOfItsPeriod)
{
    const double start = 1'765'800'000 + 7 * 60; // a Monday, seven minutes past 12:00 UTC
    struct Case {
        double span;
        double step;
        bool live;
        const char* pattern;
    };
    // The first twenty seconds after a launch are marked too, every few seconds with their seconds.
    for (const auto& c : { Case { 3600, 10, true, "\\d\\d:\\d\\d" }, Case { 20, 2, true, "\\d\\d:\\d\\d:\\d\\d" },
             Case { 7 * 86400, 600, false, "[A-Z][a-z]{2} \\d\\d" } }) {
        auto content
            = CPUStackContent::content(steps(start, c.span, c.step), [](const std::string&) { return QColor(); });
        CPUStackContent::markTime(content, c.live, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        for (const Look& look : kLooks) {
            QRectF plot;
            std::vector<std::pair<std::string, std::string>> labels;
            const QImage image = renderChart(
                content, QSize(560, 200), look, [&](ChartView& chart) { labels = chart.xTickLabels(); }, &plot);
            keep(image,
                std::string(c.live ? "cpu-live " : "cpu-week ") + std::to_string(int(c.span)) + " s " + look.name());
            EXPECT_GE(labels.size(), 4u) << look.name() << " live " << c.live;
            EXPECT_LE(labels.size(), 6u) << look.name() << " live " << c.live;
            for (const auto& [first, second] : labels) {
                EXPECT_TRUE(std::regex_match(first, std::regex(c.pattern))) << first;
                EXPECT_TRUE(second.empty()) << second;
            }
            EXPECT_EQ(drawnLabels(image, plot, look.ratio, background(look.appearance)), int(labels.size()))
                << look.name() << " live " << c.live;
        }
    }
}

// The marks of a day or of a week never repeat a label and come near five: half an hour of today's
// steps is marked with its minutes, five days of a week once a day.
TEST(SystemChartPixels, CPUDayAndWeekMarksNeverRepeatALabel)
{
    const double start = 1'765'800'000 + 7 * 60; // a Monday, seven minutes past 12:00 UTC
    for (const double span : { 1800.0, 3 * 3600.0, 5 * 86400.0 + 3 * 3600, 7 * 86400.0 }) {
        auto content = CPUStackContent::content(steps(start, span, 600), [](const std::string&) { return QColor(); });
        CPUStackContent::markTime(content, false, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        for (const Look& look : kLooks) {
            const std::string what = std::to_string(int(span)) + " s " + look.name();
            QRectF plot;
            std::vector<std::pair<std::string, std::string>> labels;
            const QImage image = renderChart(
                content, QSize(560, 200), look, [&](ChartView& chart) { labels = chart.xTickLabels(); }, &plot);
            keep(image, "cpu-period " + what);
            std::set<std::string> distinct;
            for (const auto& label : labels)
                EXPECT_TRUE(distinct.insert(label.first).second) << what << ": " << label.first << " again";
            EXPECT_GE(labels.size(), 4u) << what;
            EXPECT_LE(labels.size(), 6u) << what;
            EXPECT_EQ(drawnLabels(image, plot, look.ratio, background(look.appearance)), int(labels.size())) << what;
        }
    }
}

// The per-app CPU chart's value scale ends on a labelled mark, so the stack never stands above the
// highest label, live or over a day or a week.
TEST(SystemChartPixels, CPUStackStaysUnderItsTopLabel)
{
    const QColor busy(200, 90, 40);
    // 7.95 cores on an 8-core machine, a week's busiest buckets near 15, a whole 8, a fraction of one.
    for (const double top : { 7.95, 14.93, 8.0, 0.37 }) {
        CPUSteps steps { { "cc1plus", "Other" }, {}, {} };
        for (int i = 0; i < 30; ++i) {
            steps.times.push_back(dateFromUnixSeconds(1'765'800'000 + 2 * i));
            steps.cores.insert(steps.cores.end(), { top, 0 });
        }
        auto content = CPUStackContent::content(steps, [&](const std::string&) { return busy; });
        for (const Look& look : kLooks) {
            const AppearanceScope scope(look.appearance);
            CPUStackChart chart;
            showBands(chart, content);
            const QRectF plot = chart.plotRect();
            const QImage image = render(chart, look.ratio);
            keep(image, fmt::format("cpu-top {} {}", top, look.name()));
            const QColor paper = background(look.appearance);
            const auto scaled = [&](double points) { return int(std::lround(points * look.ratio)); };

            // The band's top down the middle of the plot.
            const int bandRow = bandTop(image, plot, look.ratio, plot.center().x(), busy);
            ASSERT_GE(bandRow, 0) << top << " " << look.name();

            // The highest value label, right-aligned just left of the plot: the first run of inked rows.
            const QRect labels(scaled(plot.left() - 16), 0, scaled(10), scaled(plot.bottom()));
            const QRect ink = inkBounds(image, labels, paper);
            ASSERT_FALSE(ink.isEmpty()) << top << " " << look.name();
            int labelBottom = ink.top();
            while (!inkBounds(image, QRect(labels.left(), labelBottom + 1, labels.width(), 1), paper).isEmpty())
                ++labelBottom;
            const double labelMiddle = (ink.top() + labelBottom) / 2.0;
            EXPECT_LE(labelMiddle, bandRow + 1.5 * look.ratio)
                << top << " cores " << look.name() << ": the top label is centred at row " << labelMiddle
                << ", the band rises to row " << bandRow;
        }
    }
}

// Steps of ten minutes for "Today", and for "7 days" the archive's clusters of steps days apart,
// the last of them the recent steps at the chart's end. Each step's cores differ from its
// neighbours'; the recent ones rise, so where a week's step is narrower than a pixel the taller
// one painted over it is all the column shows.
struct ReadoutCase {
    const char* name;
    std::vector<double> times;
    std::vector<double> cores;
    std::size_t firstSwept; // the steps swept column by column start here
};

ReadoutCase todaySteps()
{
    ReadoutCase made { "today", {}, {}, 2 };
    for (int i = 0; i < 12; ++i) {
        made.times.push_back(1'765'800'000 + 600 * i);
        made.cores.push_back(i % 2 ? 6.0 : 2.0 + i % 3);
    }
    return made;
}

ReadoutCase weekSteps()
{
    const double end = 1'765'800'000 + 6 * 86400;
    ReadoutCase made { "7 days", {}, {}, 0 };
    for (const int days : { 5, 3, 1 })
        for (int i = 0; i < 3; ++i) {
            made.times.push_back(end - days * 86400 + 600 * i);
            made.cores.push_back(i % 2 ? 6.0 : 2.0 + i);
        }
    made.firstSwept = made.times.size();
    for (int i = 0; i < 6; ++i) {
        made.times.push_back(end + 600 * i);
        made.cores.push_back(1.0 + i);
    }
    return made;
}

// Pointing anywhere across a step, the read-out names the stack drawn under the pointer: its
// cores are the height of the band in that column, on both sides of the halfway point, and at
// every device pixel (at 2x a pointer on a half point) of a run of steps, over a day's steps and
// over a week's, whose recent steps are a few device pixels wide.
TEST(SystemChartPixels, TheCPUReadoutReadsTheStackDrawnUnderThePointer)
{
    const QColor busy(200, 90, 40);
    const std::regex busyCores(R"( · (\d+\.\d) cores busy · )");
    for (const ReadoutCase& c : { todaySteps(), weekSteps() }) {
        auto steps = std::make_shared<CPUSteps>(CPUSteps { { "cc1plus", "Other" }, {}, {} });
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            steps->times.push_back(dateFromUnixSeconds(c.times[i]));
            steps->cores.insert(steps->cores.end(), { c.cores[i], 0 });
        }
        auto content = CPUStackContent::content(*steps, [&](const std::string&) { return busy; });
        CPUStackContent::setReadout(content, steps, false, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        for (const Look& look : kLooks) {
            const AppearanceScope scope(look.appearance);
            CPUStackChart chart;
            showBands(chart, content);
            const QRectF plot = chart.plotRect();
            const auto [xLow, xHigh] = chart.xRange();
            const auto [yLow, yHigh] = chart.yRange();
            const QImage image = render(chart, look.ratio);
            keep(image, fmt::format("cpu-readout {} {}", c.name, look.name()));
            const auto xOf = [&](double time) { return plot.left() + plot.width() * (time - xLow) / (xHigh - xLow); };
            // The swept steps' columns, in the plot: a week's recent steps start after a gap, where
            // nothing is drawn, and none is drawn past the plot's right side.
            const int first = int(std::ceil(xOf(c.times[c.firstSwept]) * look.ratio));
            const int last = int(std::floor(xOf(c.times.back() + 300) * look.ratio));
            std::vector<std::pair<double, std::string>> pointers;
            const auto point = [&](double x, std::string where) {
                if (std::floor(x * look.ratio) >= first && x < plot.right())
                    pointers.emplace_back(x, std::move(where));
            };
            for (std::size_t t = c.firstSwept; t + 2 < steps->times.size(); ++t) {
                const double time = c.times[t];
                for (const double across : { 0.1, 0.35, 0.65, 0.9 })
                    point(xOf(time + 600 * across), fmt::format("step {} + {}", t, across));
                const int edge = int(std::floor(xOf(time + 300) * look.ratio));
                for (int pixel = edge - 2; pixel <= edge + 2; ++pixel)
                    point(pixel / look.ratio, fmt::format("pixel {} by step {}'s edge", pixel, t));
            }
            // Every device column of the swept steps, at its left side and inside it.
            for (int pixel = first; pixel < last; ++pixel)
                for (const double inside : { 0.0, 0.5 })
                    pointers.emplace_back((pixel + inside) / look.ratio, fmt::format("pixel {} + {}", pixel, inside));
            for (const auto& [x, where] : pointers) {
                const QPointF at(x, plot.center().y());
                QMouseEvent move(
                    QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&chart, &move);
                const auto readout = chart.currentReadout();
                ASSERT_TRUE(readout);
                std::smatch read;
                ASSERT_TRUE(std::regex_search(readout->title, read, busyCores)) << readout->title;
                // The band's top in the pointer's column, in cores.
                const int top = bandTop(image, plot, look.ratio, std::floor(at.x() * look.ratio) / look.ratio, busy);
                ASSERT_GE(top, 0) << c.name << " " << look.name() << " " << where;
                const double drawn
                    = yLow + (yHigh - yLow) * (plot.bottom() * look.ratio - top) / (plot.height() * look.ratio);
                EXPECT_NEAR(std::stod(read[1]), drawn, 0.3)
                    << c.name << " " << look.name() << ": " << where << " reads \"" << readout->title << "\"";
            }
        }
    }
}

TEST(SystemChartPixels, HistoryChartsDrawAGridLineAtEachValueMark)
{
    const Date now = dateFromUnixSeconds(2'000'000'000);
    std::vector<GaugeBucket> buckets;
    for (int i = 0; i < 60; ++i) {
        GaugeBucket bucket;
        bucket.start = now - Seconds(3600 - i * 60);
        bucket.seconds = 60;
        bucket.sums["cpu.total"] = 2 * (20 + i % 7);
        bucket.counts["cpu.total"] = 2;
        bucket.sums["memory.swap"] = 2 * 1'073'741'824.0;
        bucket.counts["memory.swap"] = 2;
        buckets.push_back(bucket);
    }
    const auto blocks = SystemHistoryContent::blocks(SystemHistoryContent::recentBuckets(buckets, now), now);
    ASSERT_FALSE(blocks.empty());
    for (const auto& block : blocks) {
        ASSERT_TRUE(block.content.yTicks) << block.title;
        for (const Look& look : kLooks) {
            QRectF plot;
            std::pair<double, double> range;
            const QImage image = renderChart(
                block.content, QSize(560, block.height), look, [&](ChartView& chart) { range = chart.yRange(); },
                &plot);
            keep(image, "history-" + block.title + " " + look.name());
            for (const auto& [value, text] : *block.content.yTicks) {
                const double y = plot.bottom() - (value - range.first) / (range.second - range.first) * plot.height();
                EXPECT_GT(rowCoverage(image, int(y * look.ratio), int((plot.left() + 2) * look.ratio),
                              int((plot.right() - 2) * look.ratio), background(look.appearance)),
                    0.95)
                    << block.title << " " << look.name() << " at " << text;
            }
        }
    }
}

} // namespace
} // namespace tallyvane
