#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "Tallyvane/Charts/ChartSampling.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"

namespace tallyvane {
namespace {

std::vector<ChartPoint> points(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<ChartPoint> result;
    for (const auto& [x, y] : xy)
        result.push_back({ x, y });
    return result;
}

// `series` on a 400 x 300 chart over value axes with these domains, rendered on white.
QImage renderedOnWhite(ChartView& chart, ChartSeries series, std::pair<double, double> x, std::pair<double, double> y)
{
    chart.resize(400, 300);
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.xDomain = x;
    content.yDomain = y;
    content.series.push_back(std::move(series));
    chart.setContent(content);
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    chart.render(&image);
    return image;
}

TEST(ChartSampling, NearestIndexByBinarySearch)
{
    const auto series = points({ { 0, 1 }, { 10, 2 }, { 20, kChartGap }, { 40, 4 } });
    const std::vector<std::pair<double, std::size_t>> cases {
        { -100, 0 },
        { 0, 0 },
        { 4.9, 0 },
        { 5, 0 },
        { 5.1, 1 },
        { 19, 2 },
        { 30, 2 },
        { 30.1, 3 },
        { 1e9, 3 },
    };
    for (const auto& [x, index] : cases)
        EXPECT_EQ(ChartSampling::nearestIndex(series, x), index) << x;
    EXPECT_FALSE(ChartSampling::nearestIndex({}, 3));
    EXPECT_FALSE(ChartSampling::nearestIndex(series, std::nan("")));
}

TEST(ChartSampling, DecimationKeepsExtremesAndGaps)
{
    std::vector<ChartPoint> series;
    for (int i = 0; i < 10'000; ++i)
        series.push_back({ double(i), std::sin(i * 0.01) * 10 });
    series[5000].y = 1000; // a spike in one column
    series[7000].y = kChartGap;
    const auto reduced = ChartSampling::decimated(series, 0, 9999, 100);
    EXPECT_LE(reduced.size(), 100u * 4 + 2);
    EXPECT_GT(reduced.size(), 100u);
    double highest = -INFINITY;
    int gaps = 0;
    for (const auto& point : reduced) {
        if (std::isnan(point.y))
            ++gaps;
        else
            highest = std::max(highest, point.y);
    }
    EXPECT_EQ(highest, 1000);
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(reduced.front().x, 0);
    EXPECT_EQ(reduced.back().x, 9999);
    for (std::size_t i = 1; i < reduced.size(); ++i)
        EXPECT_LE(reduced[i - 1].x, reduced[i].x);
    // Short series are drawn as they are.
    EXPECT_EQ(ChartSampling::decimated(points({ { 0, 1 }, { 1, 2 } }), 0, 1, 100).size(), 2u);
}

TEST(ChartScale, ValueTicksAreRound)
{
    EXPECT_EQ(ChartScale::valueTicks(0, 100, 5), (std::vector<double> { 0, 20, 40, 60, 80, 100 }));
    EXPECT_EQ(ChartScale::valueTicks(0.3, 1.1, 4), (std::vector<double> { 0.4, 0.6, 0.8, 1.0 }));
    EXPECT_TRUE(ChartScale::valueTicks(5, 5, 4).empty());
    EXPECT_TRUE(ChartScale::valueTicks(0, INFINITY, 4).empty());
    EXPECT_EQ(ChartScale::paddedRange(3, 3, false), (std::pair<double, double>(2.7, 3.3)));
    EXPECT_EQ(ChartScale::paddedRange(2, 5, true), (std::pair<double, double>(0, 5)));
}

// A range widened to its marks has a mark at or past each end, on the step the marks of the
// widened range take, and a range that ends on marks keeps its ends.
TEST(ChartScale, MarkedRangesEndOnMarks)
{
    struct Case {
        double low, high;
        std::pair<double, double> marked;
    };
    for (const auto& [low, high, marked] :
        { Case { 0, 9.02, { 0, 10 } }, Case { 0, 8, { 0, 8 } }, Case { 0, 1, { 0, 1 } },
            Case { 0, 0.00731, { 0, 0.008 } }, Case { -3.5, 41, { -20, 60 } }, Case { 0, 101, { 0, 150 } } }) {
        const auto range = ChartScale::markedRange(low, high, 5);
        EXPECT_NEAR(range.first, marked.first, 1e-12) << low << " to " << high;
        EXPECT_NEAR(range.second, marked.second, 1e-12) << low << " to " << high;
        const auto ticks = ChartScale::valueTicks(range.first, range.second, 5);
        ASSERT_FALSE(ticks.empty());
        EXPECT_LE(ticks.front(), low) << low << " to " << high;
        EXPECT_GE(ticks.back(), high) << low << " to " << high;
    }
}

// An automatic value axis ends on its marks at both ends: zero stays the base of values of one sign.
TEST(ChartScale, AutomaticRangesEndOnMarks)
{
    struct Case {
        double low, high;
        bool includeZero;
        std::pair<double, double> range;
    };
    for (const Case& c : std::vector<Case> {
             { 0.012, 0.083, true, { 0, 0.1 } },
             { 4, 38.6, true, { 0, 40 } },
             { 0.4, 2.2, true, { 0, 2.5 } },
             { 120'000, 920'800, true, { 0, 1'000'000 } },
             { -95.2, -52.4, false, { -100, -50 } },
             { 3.2, 19.6, false, { 0, 20 } },
             { 30, 30, true, { 0, 30 } },
             { 0, 0, true, { 0, 1 } },
             { 80, 80, false, { 70, 90 } },
         }) {
        const auto range = ChartScale::automaticRange(c.low, c.high, c.includeZero);
        EXPECT_EQ(range, c.range) << c.low << "..." << c.high;
        const auto ticks = ChartScale::valueTicks(range.first, range.second, ChartScale::kValueMarks);
        ASSERT_FALSE(ticks.empty()) << c.low << "..." << c.high;
        EXPECT_EQ(ticks.front(), range.first) << c.low << "..." << c.high;
        EXPECT_EQ(ticks.back(), range.second) << c.low << "..." << c.high;
    }
}

TEST(ChartScale, TimeTicksFallOnRoundLocalTimes)
{
    const auto berlin = Calendar::named("Europe/Berlin").value();
    const double start = unixSeconds(berlin.instant(2025, 12, 11, 9, 17));
    // One day: at most four marks, six hours apart from local midnight.
    const auto day = ChartScale::timeTicks(start, start + 86400, berlin);
    ASSERT_EQ(day.size(), 4u);
    EXPECT_EQ(berlin.local(dateFromUnixSeconds(day[0])).hour, 12);
    EXPECT_EQ(day[1] - day[0], 6 * 3600);
    // A week: marks on local midnights two days apart.
    const auto week = ChartScale::timeTicks(start, start + 7 * 86400, berlin);
    ASSERT_FALSE(week.empty());
    EXPECT_LE(week.size(), 4u);
    for (double tick : week)
        EXPECT_EQ(berlin.local(dateFromUnixSeconds(tick)).hour, 0);
}

ChartContent dayOfReadings()
{
    ChartContent content;
    ChartSeries cpu { "CPU", ChartMark::line, "blue", {}, {}, 1.5, false };
    const double start = 1'765'440'000; // 2025-12-11 08:00 UTC
    for (int i = 0; i <= 24 * 60; ++i)
        cpu.points.push_back({ start + i * 60.0, 50 + 40 * std::sin(i / 60.0) });
    cpu.points[600].y = kChartGap;
    content.series.push_back(std::move(cpu));
    content.yDomain = std::pair(0.0, 100.0);
    content.yAxisLabel = "Percent";
    content.valueText = [](double value) { return std::to_string(int(std::lround(value))) + "%"; };
    return content;
}

// A window-sized chart of a day of readings in UTC.
void showDay(ChartView& chart, ClockText::HourCycle cycle)
{
    chart.setCalendar(Calendar::utc());
    chart.setHourCycle(cycle);
    chart.resize(1120, 790);
    chart.setContent(dayOfReadings());
}

TEST(ChartView, TimeAxisShowsFourTwoLineMarks)
{
    ChartView chart;
    showDay(chart, ClockText::HourCycle::twelveHour);
    const auto labels = chart.xTickLabels();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], (std::pair<std::string, std::string>("Dec 11", "12:00 PM")));
    EXPECT_EQ(labels[1], (std::pair<std::string, std::string>("Dec 11", "6:00 PM")));
    EXPECT_EQ(labels[2], (std::pair<std::string, std::string>("Dec 12", "12:00 AM")));
    const QRectF plot = chart.plotRect();
    EXPECT_GT(plot.left(), 20); // room for the value labels and the axis label
    EXPECT_LT(plot.bottom(), 790 - 20); // room for two label lines
}

QImage rendered(ChartView& chart)
{
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    chart.render(&image);
    return image;
}

void movePointer(ChartView& chart, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
}

// A read-out of the chart's own: the reading nearest x, titled by its index.
ChartContent withOwnReadout(ChartContent content)
{
    content.readout = [points = content.series.front().points](double x) -> std::optional<ChartReadout> {
        const auto index = ChartSampling::nearestIndex(points, x);
        if (!index)
            return std::nullopt;
        return ChartReadout { points[*index].x, std::to_string(*index), 1 };
    };
    return content;
}

// Hovering shows nothing the content does not ask for: no rule, no box of its series. A content
// with a read-out of its own gets it at the pointer, inside the plot only.
TEST(ChartView, HoverShowsOnlyTheContentsOwnReadout)
{
    ChartView chart;
    showDay(chart, ClockText::HourCycle::twentyFourHour);
    const QRectF plot = chart.plotRect();
    const QPointF atGap(plot.left() + 600.0 / 1440.0 * plot.width(), 100);
    const QImage plain = rendered(chart);
    movePointer(chart, atGap);
    EXPECT_FALSE(chart.readoutAt(atGap.x()));
    EXPECT_FALSE(chart.currentReadout());
    EXPECT_EQ(rendered(chart), plain);

    chart.setContent(withOwnReadout(dayOfReadings()));
    EXPECT_FALSE(chart.readoutAt(plot.left() - 5));
    const auto gap = chart.readoutAt(atGap.x());
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->title, "600");
    movePointer(chart, atGap);
    ASSERT_TRUE(chart.currentReadout());
    EXPECT_EQ(chart.currentReadout()->x, gap->x);
}

TEST(ChartView, PaintsMarksInTheirPaletteColour)
{
    ChartView chart;
    chart.resize(400, 300);
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.series.push_back(
        { "", ChartMark::bar, "purple", {}, points({ { 0, 10 }, { 1, 10 }, { 2, 10 } }), 1, false });
    content.yDomain = std::pair(0.0, 10.0);
    chart.setContent(content);
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    chart.render(&image);
    const QRectF plot = chart.plotRect();
    const QColor middle = image.pixelColor(plot.center().toPoint());
    EXPECT_EQ(middle, MeterChartStyle::purple().resolve(Appearance::light));
}

// A cross is two diagonal bars: filled along its diagonals, empty beside its centre, where a
// square would be filled.
TEST(ChartView, CrossSymbolIsTwoDiagonalBars)
{
    ChartView chart;
    ChartSeries crosses { "", ChartMark::point, "", QColor(Qt::black), points({ { 1, 1 } }), 1, false };
    crosses.symbol = ChartSymbol::cross;
    crosses.symbolRadius = 12;
    const QImage image = renderedOnWhite(chart, std::move(crosses), { 0, 2 }, { 0, 2 });
    const QPointF centre = chart.plotRect().center();
    const auto at = [&](double dx, double dy) { return image.pixelColor((centre + QPointF(dx, dy)).toPoint()); };
    for (const auto& [dx, dy] : { std::pair(0, 0), std::pair(7, 7), std::pair(-7, 7), std::pair(7, -7) })
        EXPECT_EQ(at(dx, dy), QColor(Qt::black)) << dx << "," << dy;
    for (const auto& [dx, dy] : { std::pair(10, 0), std::pair(0, 10), std::pair(-10, 0) })
        EXPECT_GT(at(dx, dy).lightness(), 200) << dx << "," << dy; // the background or a grid line
}

// A band drawn as shading alone has no line on its upper edge; an outlined area has.
TEST(ChartView, AnAreaWithoutOutlineIsShadingAlone)
{
    for (const bool outlined : { true, false }) {
        ChartView chart;
        ChartSeries band { "", ChartMark::area, "", QColor(Qt::black), {}, 3, false };
        band.points = { { 0, 80, 20 }, { 2, 80, 20 } };
        band.outlined = outlined;
        const QImage image = renderedOnWhite(chart, std::move(band), { 0, 2 }, { 0, 100 });
        const QRectF plot = chart.plotRect();
        const QPoint edge(int(plot.center().x()), int(plot.bottom() - 0.8 * plot.height()));
        EXPECT_EQ(image.pixelColor(edge) == QColor(Qt::black), outlined) << outlined;
        EXPECT_LT(image.pixelColor(edge + QPoint(0, 20)).lightness(), 255) << "filled below the edge";
    }
}

// A 400 x 300 chart of 20,000 red points over x 0...19,999 and y 0...100, rendered; `pixel` reads
// the image at a point of the data.
struct DenseChart {
    explicit DenseChart(ChartMark mark, const std::function<double(int)>& value)
    {
        chart.resize(400, 300);
        ChartContent content;
        content.xAxis = ChartAxis::value;
        content.yDomain = std::pair(0.0, 100.0);
        content.xDomain = std::pair(0.0, 19'999.0);
        ChartSeries series { "", mark, "red", {}, {}, 1.5, false };
        for (int i = 0; i < 20'000; ++i)
            series.points.push_back({ double(i), value(i) });
        content.series.push_back(std::move(series));
        chart.setContent(content);
        image = QImage(chart.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        chart.render(&image);
    }
    QPoint at(double x, double value) const
    {
        const QRectF plot = chart.plotRect();
        return QPoint(
            int(plot.left() + x / 19'999.0 * plot.width()), int(plot.bottom() - value / 100.0 * plot.height()));
    }
    QColor pixel(double x, double value) const { return image.pixelColor(at(x, value)); }

    ChartView chart;
    QImage image;
};

// A series far denser than the chart's pixel columns is painted column by column: a single spike
// must still reach its height, and a gap must stay empty.
TEST(ChartView, DenseSeriesKeepSpikesAndGaps)
{
    const DenseChart dense(ChartMark::line, [](int i) {
        return i == 5'000 ? 90 : i >= 12'000 && i < 16'000 ? kChartGap : 10.0;
    });
    const QColor red = MeterChartStyle::red().resolve(Appearance::light);
    const auto columnHasRedAt = [&](double x, double value) {
        const QPoint point = dense.at(x, value);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dense.image.pixelColor(point + QPoint(dx, dy)) == red)
                    return true;
        return false;
    };
    EXPECT_TRUE(columnHasRedAt(5'000, 88));
    EXPECT_TRUE(columnHasRedAt(2'000, 10));
    EXPECT_FALSE(columnHasRedAt(14'000, 10));
    EXPECT_TRUE(columnHasRedAt(18'000, 10));
}

// A dense area is filled from its base up to the line and nowhere else: under the line the fill's
// translucent colour, above it and in a gap the background.
TEST(ChartView, DenseAreaFillsUpToTheLine)
{
    const DenseChart dense(
        ChartMark::area, [](int i) { return i >= 12'000 && i < 16'000 ? kChartGap : 50 + 10 * std::sin(i * 1.7); });
    const QColor red = MeterChartStyle::red().resolve(Appearance::light);
    // The background, as the widget paints it, shows in the gap.
    const QColor background = dense.pixel(14'000, 30);
    const auto blended = [](int below, int colour) { return below * (1 - 0.18) + colour * 0.18; };
    for (const double x : { 1'000.0, 7'000.0, 18'000.0 }) {
        const QColor under = dense.pixel(x, 30);
        EXPECT_NEAR(under.red(), blended(background.red(), red.red()), 2) << x;
        EXPECT_NEAR(under.green(), blended(background.green(), red.green()), 2) << x;
        EXPECT_NEAR(under.blue(), blended(background.blue(), red.blue()), 2) << x;
        EXPECT_EQ(dense.pixel(x, 50), red) << x;
        EXPECT_EQ(dense.pixel(x, 70), background) << x;
    }
}

// A sparse area is filled between its edges taken straight from point to point: halfway between a
// low and a high point the fill ends at their mean, under the line and above the base.
TEST(ChartView, SparseAreaFillsBetweenStraightEdges)
{
    ChartView chart;
    ChartSeries band { "", ChartMark::area, "red", {}, {}, 1, false };
    for (int i = 0; i <= 8; ++i)
        band.points.push_back({ double(i), i % 2 ? 80.0 : 40.0, i % 2 ? 30.0 : 10.0 });
    const QImage image = renderedOnWhite(chart, std::move(band), { 0, 8 }, { 0, 100 });
    const QRectF plot = chart.plotRect();
    const auto pixel = [&](double x, double value) {
        return image.pixelColor(
            QPoint(int(plot.left() + x / 8 * plot.width()), int(plot.bottom() - value / 100 * plot.height())));
    };
    const QColor background = pixel(2.5, 95);
    for (const double x : { 0.5, 3.5, 6.5 }) {
        // The line is at 60 and the base at 20 halfway.
        EXPECT_NE(pixel(x, 50), background) << x;
        EXPECT_NE(pixel(x, 25), background) << x;
        EXPECT_EQ(pixel(x, 70), background) << x;
        EXPECT_EQ(pixel(x, 12), background) << x;
    }
}

// Marks are kept between paints, so every change must reach the kept picture: the read-out comes
// and goes over it, and new content or a new size paints as a fresh chart would.
TEST(ChartView, KeptMarksFollowHoverContentAndSize)
{
    ChartView chart;
    showDay(chart, ClockText::HourCycle::twentyFourHour);
    chart.setContent(withOwnReadout(dayOfReadings()));
    const QImage plain = rendered(chart);

    const QRectF plot = chart.plotRect();
    movePointer(chart, QPointF(plot.left() + plot.width() / 3, plot.center().y()));
    EXPECT_NE(rendered(chart), plain);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(rendered(chart), plain);

    ChartContent other = dayOfReadings();
    for (auto& point : other.series.front().points)
        point.y = 100 - point.y;
    ChartView fresh;
    showDay(fresh, ClockText::HourCycle::twentyFourHour);
    fresh.setContent(other);
    chart.setContent(other);
    EXPECT_EQ(rendered(chart), rendered(fresh));

    chart.resize(700, 400);
    fresh.resize(700, 400);
    EXPECT_EQ(rendered(chart), rendered(fresh));
    chart.setHourCycle(ClockText::HourCycle::twelveHour);
    EXPECT_NE(rendered(chart), rendered(fresh));
}

// A chart offers its mark elements as its children, in order, each where its mark is drawn; they
// follow a new content.
TEST(ChartView, MarkElementsAreTheChartsChildren)
{
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.xDomain = std::pair(0.0, 10.0);
    content.yDomain = std::pair(0.0, 10.0);
    content.markElements
        = { { "Mon", "3 runs", { 1, 3, 0, 3 } }, { "", "8 percent", { 6, 8, 8 } }, { "Wed", "", { 9, 5, 0, 9.5 } } };
    ChartView chart;
    chart.resize(300, 200);
    chart.setAccessibleName(QStringLiteral("Runs per day"));
    chart.setContent(content);
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(
        ChartElements::spoken(chart), (Spoken { { "Mon", "3 runs" }, { "8 percent", "8 percent" }, { "Wed", "" } }));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Chart);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Runs per day"));
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* mark = element->child(i);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->parent(), element);
        EXPECT_EQ(element->indexOfChild(mark), i);
        EXPECT_EQ(element->child(i), mark) << "the same element each time";
    }
    // What AT-SPI passes on besides the name: the description, so a named mark's value is there
    // too; a mark named by its value does not say it twice.
    EXPECT_EQ(element->child(0)->text(QAccessible::Description), QStringLiteral("3 runs"));
    EXPECT_EQ(element->child(1)->text(QAccessible::Description), QString());
    // The bar's element covers the bar: from 1 to 3 across, from 0 up to 3.
    const QRectF plot = chart.plotRect();
    const QRectF bar = chart.markElementRect(0);
    EXPECT_NEAR(bar.left(), plot.left() + plot.width() * 0.1, 0.5);
    EXPECT_NEAR(bar.right(), plot.left() + plot.width() * 0.3, 0.5);
    EXPECT_NEAR(bar.top(), plot.bottom() - plot.height() * 0.3, 0.5);
    EXPECT_NEAR(bar.bottom(), plot.bottom(), 0.5);
    // The point's element is a small square around it, found by pointing there.
    const QRectF point = chart.markElementRect(1);
    EXPECT_GE(point.width(), 8);
    EXPECT_NEAR(point.center().x(), plot.left() + plot.width() * 0.6, 0.5);
    const QPoint onPoint = chart.mapToGlobal(point.center().toPoint());
    EXPECT_EQ(element->childAt(onPoint.x(), onPoint.y()), element->child(1));

    content.markElements.resize(1);
    chart.setContent(content);
    EXPECT_EQ(ChartElements::spoken(chart), (Spoken { { "Mon", "3 runs" } }));
    EXPECT_EQ(element->child(1), nullptr);
}

// Marks made on demand follow the listed ones, and none is made before a screen reader asks for it
// or points at the chart.
TEST(ChartView, MarksOfASourceAreMadeOnlyWhenAsked)
{
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.xDomain = std::pair(0.0, 10.0);
    content.yDomain = std::pair(0.0, 10.0);
    content.markElements = { { "Cap", "10", { 0, 10, 10, 10 } } };
    auto made = std::make_shared<std::vector<std::size_t>>();
    content.markSource.count = 10'000;
    content.markSource.at = [](std::size_t index) { return ChartPoint { double(index % 10), 5, 5 }; };
    content.markSource.element = [made](std::size_t index) {
        made->push_back(index);
        return ChartMarkElement { "Reading", "Hours " + std::to_string(index), { double(index % 10), 5, 5 } };
    };
    ChartView chart;
    chart.resize(300, 200);
    chart.setContent(content);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 10'001);
    EXPECT_TRUE(made->empty());
    EXPECT_EQ(element->child(0)->text(QAccessible::Name), QStringLiteral("Cap"));
    QAccessibleInterface* last = element->child(10'000);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(made->empty()) << "an element reads its mark when its texts are asked for";
    EXPECT_EQ(last->text(QAccessible::Value), QStringLiteral("Hours 9999"));
    EXPECT_EQ(last->text(QAccessible::Description), QStringLiteral("Hours 9999"));
    EXPECT_EQ(*made, (std::vector<std::size_t> { 9'999, 9'999 }));
    const QPoint onFirst = chart.mapToGlobal(chart.markElementRect(1).center().toPoint());
    EXPECT_EQ(element->childAt(onFirst.x(), onFirst.y()), element->child(1));
    EXPECT_EQ(made->size(), 2U) << "pointing makes no texts";
    EXPECT_EQ(element->child(10'001), nullptr);
}

} // namespace
} // namespace tallyvane
