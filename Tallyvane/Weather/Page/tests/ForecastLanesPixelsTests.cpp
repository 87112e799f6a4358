// The forecast lanes as drawn, light and dark, at 1x and 2x.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Weather/Page/ForecastLanesContent.h"
#include "Tallyvane/Weather/Page/WeatherForecastChart.h"
#include "Tallyvane/Weather/SolarMemo.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;
using Chart = WeatherForecastChart;

const Date kTen = Calendar::utc().instant(2026, 1, 10, 10);

// Thirteen hours from 10:00 UTC at 10 °C (sources from 8 to 12, feeling like 5), no rain, wind or
// place (so no nights): the rain lane stays empty. Fewer sources from 14:00.
Chart quietDay()
{
    std::vector<CombinedPoint> points;
    for (int i = 0; i < 13; ++i) {
        CombinedPoint p;
        p.time = kTen + Seconds(3600.0 * i);
        p.temperature = 10;
        p.low = 8;
        p.high = 12;
        p.apparentTemperature = 5;
        p.contributors = i >= 4 ? 2 : 3;
        points.push_back(p);
    }
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = kTen;
    return Chart { std::move(points), context, std::nullopt, std::nullopt };
}

const Date kSelected = kTen + Seconds(7 * 3600.0);

// How the pointer came to 17:00 before the chart was drawn: pressed there and left the chart, or
// only passed over it.
enum class Pointer { pressedAndLeft, hovered };

void point(ChartView& view, QEvent::Type type, Qt::MouseButton button, Date time)
{
    const QRectF plot = view.plotRect();
    const auto [first, last] = view.xRange();
    const QPointF at(plot.left() + (unixSeconds(time) - first) / (last - first) * plot.width(), plot.center().y());
    QMouseEvent event(type, at, view.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// The lanes chart rendered at its page height in one look, with the mapping from times and lane
// positions to the image's device pixels.
struct DrawnLanes {
    explicit DrawnLanes(const Look& shown, Chart drawn = quietDay(), Pointer pointer = Pointer::pressedAndLeft)
        : look(shown)
        , chart(std::move(drawn))
    {
        SolarMemo memo;
        const AppearanceScope scope(look.appearance);
        image = renderChart(
            ForecastLanesContent::content(chart, memo), QSize(640, 400), look,
            [&](ChartView& view) {
                xRange = view.xRange();
                if (pointer == Pointer::hovered) {
                    point(view, QEvent::MouseMove, Qt::NoButton, kSelected);
                    return;
                }
                point(view, QEvent::MouseButtonPress, Qt::LeftButton, kSelected);
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(&view, &leave);
            },
            &plot);
        paper = background(look.appearance);
        secondary = TextStyles::color(Tone::secondary);
        secondaryLabel = systemColor(SystemColor::secondaryLabel, look.appearance);
    }
    double x(Date time) const
    {
        return (plot.left() + (unixSeconds(time) - xRange.first) / (xRange.second - xRange.first) * plot.width())
            * look.ratio;
    }
    double y(double position) const { return (plot.bottom() - position / 100 * plot.height()) * look.ratio; }
    // The device column of a one-point rule at `time`.
    int ruleColumn(Date time) const { return int(std::lround(x(time) / look.ratio - 0.5) * look.ratio); }
    // The secondary colour (the text style's, or the foreground colour the chart draws its
    // selection in) at `opacity` over the window.
    QColor secondaryOver(double opacity, bool label = false) const
    {
        const QColor paint = label ? secondaryLabel : secondary;
        const double alpha = paint.alphaF() * opacity;
        const auto mix = [&](int ink, int window) { return int(std::lround(window + (ink - window) * alpha)); };
        return QColor(
            mix(paint.red(), paper.red()), mix(paint.green(), paper.green()), mix(paint.blue(), paper.blue()));
    }

    Look look;
    Chart chart;
    QRectF plot;
    std::pair<double, double> xRange;
    QImage image;
    QColor paper;
    QColor secondary;
    QColor secondaryLabel;
};

void expectColour(QColor seen, QColor expected, int tolerance, const std::string& what)
{
    EXPECT_NEAR(seen.red(), expected.red(), tolerance) << what;
    EXPECT_NEAR(seen.green(), expected.green(), tolerance) << what;
    EXPECT_NEAR(seen.blue(), expected.blue(), tolerance) << what;
}

// The time marks draw grid lines; the eight value marks are labels alone, so the empty rain lane's
// top ("Rain 100%") and the wind lane's top are crossed by no line.
TEST(ForecastLanesPixels, GridLinesAtTheTimeMarksOnly)
{
    for (const Look& look : kLooks) {
        const DrawnLanes lanes(look);
        keep(lanes.image, "forecast-lanes " + look.name());
        const Date noon = kTen + Seconds(2 * 3600.0);
        const Date evening = kTen + Seconds(8 * 3600.0);
        const auto column
            = runsAlongColumn(lanes.image, lanes.ruleColumn(noon), int(lanes.y(60)), int(lanes.y(41)), lanes.paper, 6);
        ASSERT_EQ(column.size(), 1u) << look.name() << " grid line at 12:00";
        EXPECT_TRUE(column.front().inked) << look.name();
        // Between the 12:00 and 18:00 lines and clear of the rules at 14:00 and 17:00.
        const int from = int(lanes.x(noon + Seconds(3600.0 * 2.4)));
        const int to = int(lanes.x(evening - Seconds(3600.0 * 1.4)));
        for (const double mark : { 61.0, 33.0 })
            EXPECT_LT(rowCoverage(lanes.image, int(lanes.y(mark)), from, to, lanes.paper, int(look.ratio)), 0.05)
                << look.name() << " value mark at " << mark;
    }
}

// Fewer sources: dashed 2 on, 3 off, secondary at 0.5. The selection: 1 point wide, secondary at 0.6,
// where the plot was clicked and after the pointer left; passing over an hour selects nothing.
TEST(ForecastLanesPixels, FewerSourcesAndSelectionRules)
{
    for (const Look& look : kLooks) {
        const DrawnLanes lanes(look);
        const Date fewer = kTen + Seconds(4 * 3600.0);
        const int column = lanes.ruleColumn(fewer);
        const auto dashes = innerDashLengths(
            runsAlongColumn(lanes.image, column, int(lanes.y(60)), int(lanes.y(40)), lanes.paper, 6));
        ASSERT_GE(dashes.size(), 4u) << look.name();
        for (std::size_t i = 0; i < dashes.size(); ++i)
            EXPECT_EQ(dashes[i], (i % 2 ? 3 : 2) * look.ratio) << look.name() << " run " << i;
        const QRect fewerArea(column, int(lanes.y(60)), int(look.ratio), int(lanes.y(40) - lanes.y(60)));
        expectColour(strongestInk(lanes.image, fewerArea, lanes.paper), lanes.secondaryOver(0.5), 4,
            look.name() + " fewer sources");

        const int row = int(lanes.y(50));
        const int around = int(lanes.x(kSelected));
        const auto across = runsAlongRow(
            lanes.image, row, around - int(6 * look.ratio), around + int(6 * look.ratio), lanes.paper, 6);
        ASSERT_EQ(across.size(), 3u) << look.name() << " selection rule";
        EXPECT_EQ(across[1].length, int(look.ratio)) << look.name() << " selection rule width";
        const QRect selectionArea(around - int(6 * look.ratio), row, int(12 * look.ratio), 1);
        expectColour(strongestInk(lanes.image, selectionArea, lanes.paper), lanes.secondaryOver(0.6, true), 4,
            look.name() + " selection");

        const DrawnLanes hovered(look, quietDay(), Pointer::hovered);
        EXPECT_TRUE(inkBounds(hovered.image, selectionArea, hovered.paper, 6).isEmpty())
            << look.name() << " a rule where the pointer only passed";
    }
}

// The feels-like line is dashed 4 on, 3 off; the source band lies under the temperature line in
// orange at 0.16 without an outline of its own.
TEST(ForecastLanesPixels, FeelsLikeDashesAndTheSourceBand)
{
    for (const Look& look : kLooks) {
        const DrawnLanes lanes(look);
        const auto domain = lanes.chart.temperatureDomain();
        const auto at = [&](double celsius) { return lanes.y(Chart::lanePosition(celsius, domain, Chart::tempLane)); };
        const int from = int(lanes.x(kTen + Seconds(3600.0 * 2.2)));
        const int to = int(lanes.x(kTen + Seconds(3600.0 * 3.8)));
        const int feels = inkiestRow(lanes.image, int(at(5)), from, to, lanes.paper, 40, int(look.ratio));
        const auto dashes = innerDashLengths(runsAlongRow(lanes.image, feels, from, to, lanes.paper, 40));
        ASSERT_GE(dashes.size(), 4u) << look.name();
        // A row across a sloping line of some width sees each dash longer and each gap shorter by the
        // same amount; a dash and its gap together keep the pattern's 7 points.
        for (std::size_t i = 0; i + 1 < dashes.size(); i += 2) {
            EXPECT_NEAR(dashes[i] + dashes[i + 1], 7 * look.ratio, 1) << look.name() << " feels-like period " << i;
            EXPECT_GT(dashes[i], dashes[i + 1]) << look.name() << " feels-like dash " << i;
        }

        const QColor orange = MeterChartStyle::orange().resolve(look.appearance);
        const QRect inside(from, int(at(11.6)), to - from, int(at(10.8) - at(11.6)));
        EXPECT_NEAR(opacityOver(meanColor(lanes.image, inside), lanes.paper, orange), 0.16, 0.01)
            << look.name() << " source band";
        // Across the band's upper edge the fill alone: the rows within two of the edge carry the fill
        // over the part of them the band covers. A stroke of half a point would add 0.4 or more; the
        // fill's edge may sit half a device pixel from its place.
        const int edge = int(at(12));
        EXPECT_NEAR(
            levelLineWeight(lanes.image, edge, from, to, lanes.paper, orange, 2), 0.16 * (edge + 3 - at(12)), 0.1)
            << look.name() << " band edge";
    }
}

// The warmest and coldest hours are labelled in the caption font, semibold; the lane notes stay in
// the smaller caption2. The drawn label has the ink of its text set in that font, not the bold
// caption2 of the other notes.
TEST(ForecastLanesPixels, WarmestHourLabelInTheCaptionFontSemibold)
{
    Chart peak = quietDay();
    for (auto& p : peak.points) {
        p.contributors = 3;
        p.windKph = 10;
        p.gustKph = 20;
    }
    for (std::size_t i = 8; i < peak.points.size(); ++i)
        peak.points[i].gustKph.reset();
    peak.points.back().contributors = 2;
    const Date warmest = kTen + Seconds(6 * 3600.0);
    peak.points[6].temperature = 14;
    SolarMemo memo;
    const auto notes = ForecastLanesContent::content(peak, memo).notes;
    const auto noteOf = [&](const std::string& text) {
        const auto found = std::ranges::find(notes, text, &ChartNote::text);
        return found == notes.end() ? std::optional<ChartNote>() : *found;
    };
    struct Case {
        const char* text;
        TextStyle style;
        QFont::Weight weight;
    };
    for (const Case& c : { Case { "14\u00b0", TextStyle::caption, QFont::DemiBold },
             Case { "10\u00b0", TextStyle::caption, QFont::DemiBold },
             Case { "gusts end", TextStyle::caption2, QFont::Normal },
             Case { "fewer sources", TextStyle::caption2, QFont::Normal } }) {
        const auto note = noteOf(c.text);
        ASSERT_TRUE(note) << c.text;
        EXPECT_EQ(note->style, c.style) << c.text;
        EXPECT_EQ(note->weight, c.weight) << c.text;
    }

    const double labelled = noteOf("14\u00b0")->y;
    const auto inkOf = [](const QString& text, const QFont& font, const Look& look) {
        QImage image(QSize(120, 60) * look.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(look.ratio);
        image.fill(background(look.appearance));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(MeterChartStyle::orange());
        painter.drawText(QPointF(20, 40), text);
        painter.end();
        return inkBounds(image, image.rect(), background(look.appearance)).size();
    };
    // A system font large enough that caption and caption2 stay apart above the smallest size.
    const QFont system = QApplication::font();
    QFont larger = system;
    larger.setPointSizeF(14);
    QApplication::setFont(larger);
    const auto restore = qScopeGuard([&] { QApplication::setFont(system); });
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name());
        const DrawnLanes drawn(look, peak);
        const AppearanceScope scope(look.appearance);
        QFont semibold = TextStyles::font(TextStyle::caption);
        semibold.setWeight(QFont::DemiBold);
        QFont smaller = TextStyles::font(TextStyle::caption2);
        smaller.setWeight(QFont::Bold);
        const QSize expected = inkOf(QStringLiteral("14\u00b0"), semibold, look);
        const QSize former = inkOf(QStringLiteral("14\u00b0"), smaller, look);
        ASSERT_NE(expected, former) << "the two fonts must set the label apart";

        const int x = int(std::lround(drawn.x(warmest)));
        const int reach = int(30 * look.ratio);
        const QRect above(x - reach, 0, 2 * reach, int(drawn.y(labelled) - 3 * look.ratio));
        const QRect ink = inkBounds(drawn.image, above, drawn.paper);
        keep(drawn.image.copy(above), "lanes-warmest-label-" + look.name());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.height(), expected.height(), 1) << "caption2 bold is " << former.height() << " high";
        EXPECT_NEAR(ink.width(), expected.width(), 1) << "caption2 bold is " << former.width() << " wide";
        expectColour(strongestInk(drawn.image, ink, drawn.paper), MeterChartStyle::orange(), 40, "label");
    }
}

} // namespace
} // namespace tallyvane

namespace tallyvane {
namespace {

// The wind's arrows sit centred on their place between the wind lane and the UV strip, clear of
// the strip.
TEST(ForecastLanesPixels, WindArrowsCentredAboveTheUVStrip)
{
    Chart windy = quietDay();
    for (auto& p : windy.points) {
        p.windKph = 10;
        p.windDirection = 0;
    }
    for (const auto& look : kLooks) {
        SCOPED_TRACE(look.name());
        const DrawnLanes drawn(look, windy);
        keep(drawn.image, "lanes-arrows-" + look.name());
        const int reach = int(8 * look.ratio);
        // The arrow of 13:00 (every third hour has one), between the wind lane's bottom and the
        // bottom of the plot: nothing else is drawn there without UV values.
        const int x = int(std::lround(drawn.x(kTen + Seconds(3 * 3600.0))));
        const QRect gap(x - reach, int(drawn.y(8.5)), 2 * reach, int(drawn.y(0)) - int(drawn.y(8.5)));
        const QRect ink = inkBounds(drawn.image, gap, drawn.paper);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, drawn.y(6), 1.5 * look.ratio)
            << ink.top() << "-" << ink.bottom() << " around " << drawn.y(6);
        EXPECT_LT(ink.bottom(), drawn.y(Chart::uvLane.second)) << "clear of the UV strip";
    }
}

// The desktop turning light or dark while the chart is shown: the chart keeps the content it was
// built with and is painted again, so every band must come out as in a chart built in the new look,
// the faint night-time UV band (secondary at 0.15) included.
TEST(ForecastLanesPixels, ALiveAppearanceSwitchDrawsTheUVStripAsAFreshChart)
{
    Chart chart = quietDay();
    for (std::size_t i = 0; i < chart.points.size(); ++i)
        chart.points[i].clearSkyUV = i < 6 ? 0.2 : 4.0;
    SolarMemo memo;
    const auto build = [&] { return ForecastLanesContent::content(chart, memo); };
    for (const Look& look : kLooks)
        EXPECT_EQ(contentUnlikeFresh(build, QSize(640, 400), look, "forecast-lanes"), 0) << look.name();
}

} // namespace
} // namespace tallyvane
