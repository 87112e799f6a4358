// The dropdown allowance chart's labels as drawn, light and dark, at 1x and 2x.
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"
#include "Tallyvane/Models/Widgets/ModelsAllowanceChart.h"
#include "Tallyvane/Models/Widgets/ModelsChartLegend.h"
#include "Tallyvane/Models/Widgets/tests/ModelsMenuFixtures.h"
#include "Tallyvane/TestSupport/Contrast.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

// `content` drawn over the window colour of the look, whose palette the caller holds.
QImage drawn(const ModelsMenuChart::Content& content, const Look& look, const std::string& name)
{
    QImage image((content.size * look.ratio).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(look.ratio);
    image.fill(background(look.appearance));
    {
        QPainter painter(&image);
        paintAllowanceChart(painter, content);
    }
    keep(image, name + " " + look.name());
    return image;
}

// An empty chart of `size` points whose plot is `plotHeight` high, the now line at `nowX`.
ModelsMenuChart::Content canvas(QSizeF size, double plotHeight, double nowX)
{
    ModelsMenuChart::Content content;
    content.size = size;
    content.plotHeight = plotHeight;
    content.nowX = nowX;
    return content;
}

// The "100% cap" label under the cap line keeps its descender: ink reaches below its baseline.
TEST(AllowanceChartPixels, CapLabelKeepsItsDescender)
{
    ModelsMenuChart::Content content = canvas(QSizeF(300, 120), 100, 280);
    content.grid = { { 100, 10 } };
    const QFontMetricsF metrics(allowanceChartLabelFont());
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        const QImage image = drawn(content, look, "allowance-cap");
        const QColor paper = background(look.appearance);
        // The label starts 2 points under the line; its baseline lies an ascent lower.
        const double baseline = 10 + 2 + metrics.ascent();
        const QRect label(QPoint(0, int(12 * look.ratio)), QPoint(int(80 * look.ratio), int(50 * look.ratio)));
        const QRect ink = inkBounds(image, label, paper, 40);
        ASSERT_FALSE(ink.isEmpty()) << look.name();
        EXPECT_GE(ink.bottom() + 1, (baseline + metrics.descent() * 0.6) * look.ratio) << look.name();
    }
}

// The weekday marks under the plot and the grid's marks are small text that says something: drawn,
// each reads at 4.5:1 or more on the window, light and dark (at 2x, where strokes cover whole pixels).
TEST(AllowanceChartPixels, DayAndGridMarksRead)
{
    ModelsMenuChart::Content content = canvas(QSizeF(320, 132), 118, 319.5);
    content.grid = { { 50, 59 } };
    content.labels = { { "Mon", 80, false }, { "Tue", 160, false } };
    for (const Look& look : kLooks) {
        if (look.ratio < 2)
            continue;
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        const QImage image = drawn(content, look, "allowance-marks");
        const QColor paper = background(look.appearance);
        const QImage days
            = image.copy(QRect(QPoint(0, int(119 * look.ratio)), QPoint(image.width() - 1, image.height() - 1)));
        const QImage grid
            = image.copy(QRect(QPoint(0, int(40 * look.ratio)), QPoint(int(40 * look.ratio), int(57 * look.ratio))));
        EXPECT_GE(strongestInkContrast(days, paper), 4.5) << "weekdays";
        EXPECT_GE(strongestInkContrast(grid, paper), 4.5) << "50%";
    }
}

// The end labels are centred 12 points in from each edge; one wider than 24 points there is moved
// in until whole, its outer letter just inside the edge, where centring would cut it.
TEST(AllowanceChartPixels, EndLabelsAreMovedInWhole)
{
    ModelsMenuChart::Content content = canvas(QSizeF(320, 132), 118, 319.5);
    content.labels = { { "24 h ago", 12, false }, { "Now", 308, true } };
    const QFont small = allowanceChartLabelFont();
    const QFont bold = allowanceChartLabelFont(QFont::DemiBold);
    const double firstWidth = QFontMetricsF(small).horizontalAdvance(QStringLiteral("24 h ago"));
    const double nowWidth = QFontMetricsF(bold).horizontalAdvance(QStringLiteral("Now"));
    ASSERT_GT(firstWidth, 24);
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        const QImage image = drawn(content, look, "allowance-end-labels");
        const QColor paper = background(look.appearance);
        const int band = int(119 * look.ratio);
        const int bottom = int(132 * look.ratio) - 1;
        const auto inkOf = [&](int from, int to) {
            return inkBounds(image, QRect(QPoint(from, band), QPoint(to, bottom)), paper, 40);
        };
        const QRect first = inkOf(0, int(120 * look.ratio));
        const QRect now = inkOf(int(200 * look.ratio), image.width() - 1);
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(now.isEmpty());
        EXPECT_GE(first.width(), (firstWidth - 2) * look.ratio) << "the whole label";
        EXPECT_LE(first.left(), 2 * look.ratio) << "moved in only as far as it must";
        // "Now" is moved in only when it is wider than 24 points; either way it is whole.
        EXPECT_GE(now.width(), (nowWidth - 2) * look.ratio);
        const double nowCentre = nowWidth > 24 ? 320 - nowWidth / 2 : 308;
        EXPECT_NEAR((now.left() + now.right() + 1) / 2.0, nowCentre * look.ratio, 2 * look.ratio);
    }
}

// The grid and axis labels are a step smaller than the caption of the legend beneath the chart: the
// same "50%" drawn by both takes less ink in the chart, narrower at every look and shorter where
// there are pixels enough to tell (at 1x hinting sets the digits of both on 7 pixels).
TEST(AllowanceChartPixels, LabelsAreSmallerThanTheLegendCaption)
{
    ModelsMenuChart::Content content = canvas(QSizeF(320, 132), 118, 319.5);
    content.grid = { { 50, 60 } };
    content.labels = { { "50%", 160, false } };
    ModelsChartLegend legend;
    legend.setContent({ std::nullopt, { { ModelKind::codex(), "50%" } }, false });
    legend.resize(320, legend.sizeHint().height());
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        const QColor paper = background(look.appearance);
        const QImage chart = drawn(content, look, "allowance-label-size");
        const auto px = [&](double points) { return int(points * look.ratio); };
        const QRect grid = inkBounds(chart, QRect(QPoint(0, 0), QPoint(px(100), px(59))), paper);
        const QRect axis = inkBounds(chart, QRect(QPoint(px(100), px(119)), QPoint(px(220), px(132) - 1)), paper);
        const QImage caption = render(legend, look.ratio);
        keep(caption, "allowance-legend-caption " + look.name());
        // The caption's text starts after the 7-point dot and its 4-point gap.
        const QRect legendText
            = inkBounds(caption, QRect(QPoint(px(11.5), 0), QPoint(px(100), caption.height() - 1)), paper);
        ASSERT_FALSE(grid.isEmpty());
        ASSERT_FALSE(axis.isEmpty());
        ASSERT_FALSE(legendText.isEmpty());
        EXPECT_LT(grid.width(), legendText.width());
        EXPECT_LT(axis.width(), legendText.width());
        if (look.ratio > 1) {
            EXPECT_LT(grid.height(), legendText.height());
            EXPECT_LT(axis.height(), legendText.height());
        }
    }
}

// The provider line ends flat on the now line and turns with square corners: no ink of its colour
// lies right of the now line's own half point, and a corner's outer pixel is filled.
TEST(AllowanceChartPixels, ProviderLineEndsAtNowAndTurnsSquare)
{
    ModelsMenuChart::Content content = canvas(QSizeF(320, 132), 118, 200);
    content.series.push_back(
        { ModelKind::codex(), QPolygonF({ { 50, 60 }, { 120, 60 }, { 120, 40 }, { 200, 40 } }), {} });
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        const QImage image = drawn(content, look, "allowance-line-end");
        const QColor paper = background(look.appearance);
        const auto px = [&](double points) { return int(std::lround(points * look.ratio)); };
        const QRect pastNow(QPoint(px(200.5), px(36)), QPoint(px(220), px(44)));
        EXPECT_TRUE(inkBounds(image, pastNow, paper).isEmpty())
            << "ink right of now: " << inkBounds(image, pastNow, paper).left() / look.ratio << " pt";
        // The rise at x 120 from the level at 60: the device pixel right of and below that point lies
        // in the square outer corner, which separate flat-ended runs would leave bare.
        const QColor line = ModelWindowStyle::color(ModelKind::codex()).resolve();
        const QPoint corner(px(120), px(60));
        EXPECT_GT(opacityOver(image.pixelColor(corner), paper, line), 0.5)
            << "corner pixel " << corner.x() << "," << corner.y();
    }
}

// A forecast past the cap rises above the cap line up to the 110 % height, which lies above the
// plot's top: the band and the dashed line end whole there, with bare rows above them, rather than
// cut by the chart's edge. Light and dark, 1x and 2x.
TEST(AllowanceChartPixels, AForecastPastTheCapEndsWholeAboveTheCapLine)
{
    using namespace ModelsMenuFixtures;
    auto providers = std::make_shared<std::vector<ModelInsights>>();
    ModelInsights codex = provider(ModelKind::codex(), 71, 1.6 * kDay);
    codex.projection = projection(71, 99, 119, 1.6 * kDay);
    providers->push_back(codex);
    ModelsAllowanceChart chart(kFormat);
    chart.setState({ providers, { &providers->front() }, kNow, ModelsMenuRange::week });
    chart.resize(300, chart.sizeHint().height());
    const auto content = chart.content();
    ASSERT_EQ(content.grid.size(), 2u);
    ASSERT_TRUE(content.series.at(0).forecast);
    const double capY = content.grid.back().y;
    const QPointF end = content.series.at(0).forecast->line.p2();
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const AppearanceScope scope(look.appearance);
        const QImage image = render(chart, look.ratio);
        keep(image, "allowance-past-cap " + look.name());
        const QColor paper = background(look.appearance);
        const auto px = [&](double points) { return int(std::lround(points * look.ratio)); };
        // Just left of the band's end (the reset rule stands on it), above the cap line.
        const QRect aboveCap(QPoint(px(end.x() - 6), 0), QPoint(px(end.x() - 1.5), px(capY - 1)));
        const QRect ink = inkBounds(image, aboveCap, paper, 10);
        ASSERT_FALSE(ink.isEmpty()) << "nothing drawn above the cap line";
        EXPECT_GE(ink.top(), 1) << "cut by the chart's top edge";
        // The band's top at the end stands for 110 %, 10.6 points above the cap line; the line's
        // end (109 %) lies just under it.
        EXPECT_LE(ink.top(), px(end.y())) << "the dashed line's end at " << end.y() << " pt is missing";
        EXPECT_LE(ink.top(), px(capY - 9));
    }
}

} // namespace
} // namespace tallyvane
