#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

// Value axes 0...10 without marks, so nothing but the series crosses the plot.
ChartContent bareChart(std::vector<ChartSeries> series)
{
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.xDomain = std::pair(0.0, 10.0);
    content.yDomain = std::pair(0.0, 10.0);
    content.yTicks = std::vector<std::pair<double, std::string>> {};
    content.xTicks = std::vector<std::pair<double, std::string>> {};
    content.series = std::move(series);
    return content;
}

ChartSeries rule(ChartPoint at, std::vector<double> dashes)
{
    ChartSeries series;
    series.mark = ChartMark::rule;
    series.fixedColor = QColor(0, 0, 0);
    series.lineWidth = 1;
    series.points = { at };
    series.dashPattern = std::move(dashes);
    return series;
}

// The on and off lengths measured along a rule, expected as the pattern in points times the ratio.
void expectDashes(
    const std::vector<int>& measured, const std::vector<double>& pattern, double ratio, const std::string& what)
{
    ASSERT_GE(measured.size(), 4u) << what;
    for (std::size_t i = 0; i < measured.size(); ++i)
        EXPECT_EQ(measured[i], int(pattern[i % 2] * ratio)) << what << ", run " << i;
}

// The share of the image's aligned 2 by 2 pixel blocks whose pixels are not all alike: none in an
// image drawn at 1x and enlarged, many where edges and glyphs were drawn at 2x.
double finerThanPointsShare(const QImage& image)
{
    int blocks = 0;
    int finer = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb corner = image.pixel(x, y);
            ++blocks;
            finer += image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner
                || image.pixel(x + 1, y + 1) != corner;
        }
    return blocks ? double(finer) / blocks : 0;
}

// A chart rendered at 2x is drawn at 2x, not drawn at 1x and enlarged: its sloped line and its
// axis labels have detail finer than a point.
TEST(ChartPixels, TwiceTheRatioDrawsTwiceTheDetail)
{
    ChartSeries slope;
    slope.mark = ChartMark::line;
    slope.fixedColor = QColor(0, 0, 0);
    slope.lineWidth = 1.5;
    slope.points = { { 0, 1 }, { 10, 9 } };
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.series = { slope };
    for (const Look& look : kLooks) {
        if (look.ratio != 2)
            continue;
        const QImage image = renderChart(content, QSize(300, 200), look);
        keep(image, "twice-the-detail " + look.name());
        ASSERT_EQ(image.size(), QSize(600, 400)) << look.name();
        EXPECT_GT(finerThanPointsShare(image), 0.01) << look.name();
    }
}

// A series keyed by a text tone or the system's secondary label colour draws, in either look, the
// very pixels of that colour resolved in the look and given fixed, at the series' opacity.
TEST(ChartPixels, KeyedColoursDrawTheLooksColour)
{
    const std::vector<std::pair<std::string, std::function<QColor()>>> keys {
        { "primary", [] { return TextStyles::color(Tone::primary); } },
        { "secondary", [] { return TextStyles::color(Tone::secondary); } },
        { "secondaryLabel", [] { return systemColor(SystemColor::secondaryLabel); } },
    };
    for (const Look& look : kLooks)
        for (const auto& [key, colour] : keys) {
            ChartSeries keyed = rule({ 5, kChartGap }, {});
            keyed.fixedColor = QColor();
            keyed.colorKey = key;
            keyed.lineWidth = 3;
            keyed.opacity = 0.5;
            ChartSeries fixed = keyed;
            {
                const AppearanceScope scope(look.appearance);
                fixed.fixedColor = colour();
            }
            EXPECT_EQ(renderChart(bareChart({ keyed }), QSize(120, 80), look),
                renderChart(bareChart({ fixed }), QSize(120, 80), look))
                << key << " " << look.name();
        }
}

TEST(ChartPixels, RulesKeepTheirDashPatternAtEveryRatio)
{
    for (const auto& pattern : { std::vector<double> { 2, 3 }, { 3, 3 }, { 4, 4 } }) {
        for (const Look& look : kLooks) {
            QRectF plot;
            const QImage upright
                = renderChart(bareChart({ rule({ 5, kChartGap }, pattern) }), QSize(300, 200), look, {}, &plot);
            const int column = int(std::lround(plot.left() + plot.width() / 2 - 0.5) * look.ratio);
            const auto down = runsAlongColumn(upright, column, int(plot.top() * look.ratio),
                int(plot.bottom() * look.ratio), background(look.appearance));
            expectDashes(innerDashLengths(down), pattern, look.ratio, "upright " + look.name());

            const QImage level
                = renderChart(bareChart({ rule({ kChartGap, 5 }, pattern) }), QSize(300, 200), look, {}, &plot);
            const int row = int(std::lround(plot.top() + plot.height() / 2 - 0.5) * look.ratio);
            const auto across = runsAlongRow(
                level, row, int(plot.left() * look.ratio), int(plot.right() * look.ratio), background(look.appearance));
            expectDashes(innerDashLengths(across), pattern, look.ratio, "level " + look.name());
        }
    }
}

TEST(ChartPixels, OwnValueMarksDrawGridLines)
{
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.xDomain = std::pair(0.0, 10.0);
    content.yDomain = std::pair(0.0, 100.0);
    content.yTicks = std::vector<std::pair<double, std::string>> { { 0, "0%" }, { 50, "50%" }, { 100, "100%" } };
    for (const Look& look : kLooks) {
        QRectF plot;
        const QImage image = renderChart(content, QSize(300, 200), look, {}, &plot);
        for (const double mark : { 0.0, 50.0, 100.0 }) {
            const double y = plot.bottom() - mark / 100 * plot.height();
            EXPECT_GT(rowCoverage(image, int(y * look.ratio), int((plot.left() + 2) * look.ratio),
                          int((plot.right() - 2) * look.ratio), background(look.appearance)),
                0.95)
                << look.name() << " at " << mark;
        }
        // Halfway between two marks there is none.
        const double between = plot.bottom() - 0.25 * plot.height();
        EXPECT_LT(rowCoverage(image, int(between * look.ratio), int((plot.left() + 2) * look.ratio),
                      int((plot.right() - 2) * look.ratio), background(look.appearance), 0),
            0.05)
            << look.name();
    }
}

// A band is filled at the opacity its series asks for, over the colour's own.
TEST(ChartPixels, BandsKeepTheirOpacity)
{
    const QColor blue(0, 0, 255);
    for (const auto& [mark, opacity] : { std::pair(ChartMark::rectangle, 0.08), std::pair(ChartMark::area, 0.1),
             std::pair(ChartMark::rectangle, 0.45) }) {
        ChartSeries band;
        band.mark = mark;
        band.fixedColor = blue;
        band.fillOpacity = opacity;
        band.outlined = false;
        band.points = { { 0, 9, 1, 10 }, { 10, 9, 1, kChartGap } };
        for (const Look& look : kLooks) {
            QRectF plot;
            const QImage image = renderChart(bareChart({ band }), QSize(300, 200), look, {}, &plot);
            const QRect middle((plot.center() * look.ratio).toPoint() - QPoint(8, 8), QSize(16, 16));
            const double seen = opacityOver(meanColor(image, middle), background(look.appearance), blue);
            EXPECT_NEAR(seen, opacity, 0.012) << look.name() << " asked " << opacity;
        }
    }
}

// A time-axis chart whose last mark sits at its right end, `width` points wide.
ChartContent markedToTheEnd(bool trailing)
{
    ChartContent content;
    content.xAxis = ChartAxis::time;
    content.xDomain = std::pair(0.0, 86400.0);
    content.yDomain = std::pair(0.0, 1.0);
    content.xTicks
        = std::vector<std::pair<double, std::string>> { { 0, "Thu" }, { 43200, "12:00 PM" }, { 86400, "12:00 AM" } };
    content.xTickLabelsTrailing = trailing;
    return content;
}

// Axis labels stay whole inside the chart: a centred one at the edge moves in, one that starts at
// its grid line is shortened with an ellipsis. Neither reaches the chart's last pixel column.
TEST(ChartPixels, EdgeLabelsAreNeverCut)
{
    const QFontMetricsF metrics(TextStyles::font(TextStyle::caption2));
    for (const bool trailing : { false, true }) {
        for (const Look& look : kLooks) {
            QRectF plot;
            const QImage image = renderChart(markedToTheEnd(trailing), QSize(220, 120), look, {}, &plot);
            keep(image, std::string(trailing ? "edge-labels-trailing " : "edge-labels-centred ") + look.name());
            const QRect labels(int(plot.center().x() * look.ratio), int((plot.bottom() + 3) * look.ratio),
                image.width(), int((metrics.height() + 2) * look.ratio));
            const QRect ink = inkBounds(image, labels, background(look.appearance), 60);
            ASSERT_FALSE(ink.isEmpty()) << look.name();
            EXPECT_LT(ink.right(), image.width() - 1) << look.name() << (trailing ? " trailing" : " centred");
            if (trailing) {
                // "12:00 PM" starts just right of its grid line.
                const double mark = plot.center().x() * look.ratio;
                EXPECT_GE(ink.left(), mark) << look.name();
                EXPECT_LE(ink.left(), mark + 5 * look.ratio) << look.name();
            } else {
                // The last label, moved inside, keeps its whole width.
                const QRect last(
                    int((plot.center().x() + 40) * look.ratio), labels.top(), image.width(), labels.height());
                const QRect lastInk = inkBounds(image, last, background(look.appearance), 60);
                EXPECT_GE(lastInk.width(), (metrics.horizontalAdvance("12:00 AM") - 3) * look.ratio) << look.name();
            }
        }
    }
}

// A flat area's fill edge, at twice the density, starts on the same device row whether the area has
// more points than pixel columns or a few: both choose the rows whose centres lie under the edge on
// the device's pixels, so neither lies a whole device pixel from its place.
TEST(ChartPixels, DenseAreaFillsOnDevicePixels)
{
    const QColor blue(0, 0, 255);
    const auto flat = [&](int count, double value) {
        ChartSeries area;
        area.mark = ChartMark::area;
        area.fixedColor = blue;
        area.fillOpacity = 0.5;
        area.outlined = false;
        for (int i = 0; i < count; ++i)
            area.points.push_back({ 10.0 * i / (count - 1), value });
        return bareChart({ area });
    };
    for (const Look& look : kLooks) {
        for (const double value : { 5.0, 5.03, 5.07, 5.11, 5.16, 5.21 }) {
            QRectF plot;
            const QImage dense = renderChart(flat(20'000, value), QSize(300, 200), look, {}, &plot);
            const QImage sparse = renderChart(flat(20, value), QSize(300, 200), look);
            const int column = int(plot.center().x() * look.ratio);
            const int top = int(plot.top() * look.ratio);
            const int bottom = int(plot.bottom() * look.ratio);
            const auto firstFilledRow = [&](const QImage& image) {
                const auto runs = runsAlongColumn(image, column, top, bottom, background(look.appearance));
                return runs.empty() || runs.front().inked ? top : top + runs.front().length;
            };
            EXPECT_EQ(firstFilledRow(dense), firstFilledRow(sparse)) << look.name() << " at " << value;
        }
    }
}

// A line keeps its width and its dashes however many points it has: over a level stretch, a line of
// more points than pixel columns shows the dash lengths in points and is as many points thick as
// its width.
TEST(ChartPixels, DenseLinesKeepTheirWidthAndDashes)
{
    struct Case {
        double width;
        std::vector<double> dashes;
    };
    for (const Case& c : { Case { 1, { 4, 3 } }, Case { 2, { 5, 4 } }, Case { 2, {} }, Case { 1, {} } }) {
        ChartSeries line;
        line.fixedColor = QColor(0, 0, 0);
        line.lineWidth = c.width;
        line.dashPattern = c.dashes;
        for (int i = 0; i < 20'000; ++i)
            line.points.push_back({ 10.0 * i / 19'999, 5.3 });
        for (const Look& look : kLooks) {
            const std::string what = "width " + std::to_string(int(c.width)) + " dashes "
                + std::to_string(c.dashes.size()) + " " + look.name();
            QRectF plot;
            const QImage image = renderChart(bareChart({ line }), QSize(300, 200), look, {}, &plot);
            keep(image, "dense-line " + what);
            const QColor paper = background(look.appearance);
            const int left = int((plot.left() + 4) * look.ratio);
            const int right = int((plot.right() - 4) * look.ratio);
            const int y = int((plot.bottom() - 0.53 * plot.height()) * look.ratio);
            const int row = inkiestRow(image, y, left, right, paper, 24, 3);
            const auto runs = runsAlongRow(image, row, left, right, paper);
            if (c.dashes.empty()) {
                ASSERT_EQ(runs.size(), 1u) << what;
                EXPECT_TRUE(runs.front().inked) << what;
            } else {
                const auto lengths = innerDashLengths(runs);
                ASSERT_GE(lengths.size(), 4u) << what;
                for (std::size_t i = 0; i < lengths.size(); ++i)
                    EXPECT_NEAR(lengths[i], c.dashes[i % 2] * look.ratio, 1) << what << ", run " << i;
            }
            int thickest = 0;
            for (int x = left; x < right; ++x)
                for (const ChartPixels::Run& run : runsAlongColumn(image, x, row - 10, row + 10, paper))
                    if (run.inked)
                        thickest = std::max(thickest, run.length);
            EXPECT_EQ(thickest, int(c.width * look.ratio)) << what;
        }
    }
}

// A reading between two gaps is a line of one point: no segment to draw, whether the series has
// more points than the plot has pixel columns (1x here) or fewer (2x). A run of two points beside
// it is drawn.
TEST(ChartPixels, ALonePointOfALineDrawsNothingAtEveryRatio)
{
    ChartSeries lone;
    lone.fixedColor = QColor(0, 0, 0);
    lone.lineWidth = 2;
    for (int i = 0; i < 200; ++i) {
        lone.points.push_back({ 0.25 + 0.0475 * i, 3 });
        lone.points.push_back({ 0.25 + 0.0475 * i + 0.02, kChartGap });
    }
    ChartSeries run = lone;
    run.points = { { 1, 8 }, { 9, 8 } };
    for (const Look& look : kLooks) {
        QRectF plot;
        const QImage image = renderChart(bareChart({ lone, run }), QSize(300, 200), look, {}, &plot);
        keep(image, "lone-points " + look.name());
        const QColor paper = background(look.appearance);
        const auto band = [&](double value) {
            const double y = plot.bottom() - value / 10 * plot.height();
            return QRect(int(plot.left() * look.ratio), int((y - 4) * look.ratio), int(plot.width() * look.ratio),
                int(8 * look.ratio));
        };
        EXPECT_TRUE(inkBounds(image, band(3), paper).isEmpty()) << look.name();
        EXPECT_FALSE(inkBounds(image, band(8), paper).isEmpty()) << look.name();
    }
}

// A bar of value zero draws nothing, not a line along the base; any other value stays visible.
TEST(ChartPixels, ZeroBarsDrawNothing)
{
    ChartSeries bars;
    bars.mark = ChartMark::bar;
    bars.fixedColor = QColor(0, 0, 0);
    bars.points = { { 2, 0 }, { 5, 6 }, { 8, 0 }, { 9, 0.01 } };
    for (const Look& look : kLooks) {
        QRectF plot;
        const QImage image = renderChart(bareChart({ bars }), QSize(300, 200), look, {}, &plot);
        keep(image, "zero-bars " + look.name());
        const QColor paper = background(look.appearance);
        const auto inkedAt = [&](double x) {
            const int column = int((plot.left() + x / 10 * plot.width()) * look.ratio);
            const QRect below(column - 1, int(plot.top() * look.ratio), 3, int((plot.height() + 3) * look.ratio));
            return !inkBounds(image, below, paper).isEmpty();
        };
        EXPECT_FALSE(inkedAt(2)) << look.name();
        EXPECT_FALSE(inkedAt(8)) << look.name();
        EXPECT_TRUE(inkedAt(5)) << look.name();
        EXPECT_TRUE(inkedAt(9)) << look.name();
    }
}

// An automatic value range ends on labelled marks: no data drawn stands above the highest label nor
// below the lowest, for lines and bars, small, large and negative values.
TEST(ChartPixels, AutomaticValueRangesEndOnLabelledMarks)
{
    struct Case {
        const char* name;
        ChartMark mark;
        std::vector<double> values;
    };
    const std::vector<Case> cases {
        { "rate peaking past 0.08", ChartMark::line, { 0.012, 0.03, 0.083, 0.02, 0.05 } },
        { "volumes past 30", ChartMark::bar, { 4, 12, 38.6, 21, 7 } },
        { "a bar past 2", ChartMark::bar, { 0.4, 2.2, 1.1, 0.9 } },
        { "tokens past 800k", ChartMark::bar, { 120'000, 920'800, 310'000, 505'000 } },
        { "temperatures 3 to 19.6", ChartMark::line, { 3.2, 8, 19.6, 14, 6.5 } },
        { "signal in dBm", ChartMark::line, { -61, -52.4, -57, -63 } },
        { "noise in dBm", ChartMark::line, { -91, -95.2, -93, -92 } },
    };
    const QColor red(230, 30, 30);
    for (const Case& chart : cases) {
        ChartSeries series;
        series.mark = chart.mark;
        series.fixedColor = red;
        series.lineWidth = 2;
        for (std::size_t i = 0; i < chart.values.size(); ++i) {
            const double x = double(i) * 2 + 0.5;
            series.points.push_back({ x, chart.values[i], 0, chart.mark == ChartMark::bar ? x + 1 : NAN });
        }
        ChartContent content;
        content.xAxis = ChartAxis::value;
        content.xDomain = std::pair(0.0, double(chart.values.size()) * 2);
        content.xTicks = std::vector<std::pair<double, std::string>> {};
        content.series = { series };
        for (const Look& look : kLooks) {
            const std::string what = std::string(chart.name) + " " + look.name();
            QRectF plot;
            const QImage image = renderChart(content, QSize(320, 200), look, {}, &plot);
            keep(image, "automatic-range " + what);
            const auto [dataTop, dataBottom] = rowsOf(
                image, QRect(int(plot.left() * look.ratio), 0, int(plot.width() * look.ratio), image.height()), red);
            ASSERT_GE(dataBottom, 0) << what;
            const auto [topLabel, bottomLabel] = labelRowMiddles(
                image, QRect(0, 0, int((plot.left() - 4) * look.ratio), image.height()), background(look.appearance));
            ASSERT_TRUE(std::isfinite(topLabel)) << what;
            // A line's stroke reaches half its width past its value.
            const double reach = 1.5 * look.ratio;
            EXPECT_GE(dataTop, topLabel - reach)
                << what << ": data rises to row " << dataTop << ", the highest label is centred at row " << topLabel;
            EXPECT_LE(dataBottom, bottomLabel + reach) << what << ": data falls to row " << dataBottom
                                                       << ", the lowest label is centred at row " << bottomLabel;
        }
    }
}

// In the first minute of readings a time axis is marked already: several distinct labels, each with
// its grid line, for a single reading and for twenty seconds of them.
TEST(ChartPixels, TimeAxesAreMarkedFromTheFirstReading)
{
    const double start = 1'765'000'000;
    for (const double span : { 0.0, 20.0 }) {
        ChartSeries line;
        line.fixedColor = QColor(0, 0, 0);
        for (double t = 0; t <= span; t += 2)
            line.points.push_back({ start + 7 + t, 3 });
        ChartContent content;
        content.series = { line };
        content.yDomain = std::pair(0.0, 10.0);
        content.yTicks = std::vector<std::pair<double, std::string>> {};
        for (const Look& look : kLooks) {
            const std::string what = std::to_string(int(span)) + " s " + look.name();
            QRectF plot;
            std::vector<std::pair<std::string, std::string>> labels;
            std::vector<double> ticks;
            std::pair<double, double> range;
            const QImage image = renderChart(
                content, QSize(360, 160), look,
                [&](ChartView& chart) {
                    chart.setCalendar(Calendar::utc());
                    chart.setHourCycle(ClockText::HourCycle::twentyFourHour);
                    labels = chart.xTickLabels();
                    ticks = chart.xTicks();
                    range = chart.xRange();
                },
                &plot);
            keep(image, "first-minute " + what);
            ASSERT_GE(ticks.size(), 3u) << what;
            std::set<std::string> distinct;
            for (const auto& label : labels)
                distinct.insert(label.second);
            EXPECT_EQ(distinct.size(), labels.size()) << what;
            const QColor paper = background(look.appearance);
            // Each mark's grid line runs down the plot, above the line's row.
            for (const double tick : ticks) {
                const int column = int(
                    (plot.left() + (tick - range.first) / (range.second - range.first) * plot.width()) * look.ratio);
                const auto runs = runsAlongColumn(
                    image, column, int((plot.top() + 2) * look.ratio), int((plot.top() + 40) * look.ratio), paper, 4);
                ASSERT_EQ(runs.size(), 1u) << what << " at " << tick;
                EXPECT_TRUE(runs.front().inked) << what << " at " << tick;
            }
            // The labels are drawn: one group of ink per mark under the plot.
            const QRect under(0, int((plot.bottom() + 3) * look.ratio), image.width(),
                image.height() - int((plot.bottom() + 3) * look.ratio));
            EXPECT_EQ(inkGroups(image, under, Qt::Horizontal, int(4 * look.ratio), paper), int(ticks.size())) << what;
        }
    }
}

// A point mark's symbol size is its area: each shape covers that many square points at any ratio.
TEST(ChartPixels, SymbolsCoverTheirSizeInSquarePoints)
{
    for (const ChartSymbol symbol :
        { ChartSymbol::circle, ChartSymbol::square, ChartSymbol::diamond, ChartSymbol::triangle, ChartSymbol::cross }) {
        for (const double size : { 12.0, 40.0 }) {
            ChartSeries points;
            points.mark = ChartMark::point;
            points.fixedColor = QColor(0, 0, 255);
            points.symbol = symbol;
            points.symbolRadius = symbolRadiusForSize(symbol, size);
            points.points = { { 5, 5 } };
            for (const Look& look : kLooks) {
                QRectF plot;
                const QImage image = renderChart(bareChart({ points }), QSize(200, 160), look, {}, &plot);
                const QPoint centre = (plot.center() * look.ratio).toPoint();
                const int reach = int(12 * look.ratio);
                const double covered
                    = coveredArea(image, QRect(centre - QPoint(reach, reach), QSize(2 * reach, 2 * reach)),
                        background(look.appearance), points.fixedColor);
                EXPECT_NEAR(covered / (look.ratio * look.ratio), size, size * 0.1)
                    << int(symbol) << " size " << size << " " << look.name();
            }
        }
    }
}

} // namespace
} // namespace tallyvane
