// The weather page's source comparison chart under the pointer, light and dark, at 1x and 2x.
#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Weather/Page/tests/CompareChartFixture.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;
using comparefixture::metNorwayContent;

// The comparison chart of two days of one source, rendered in a look without and with the pointer
// a quarter of the way across its plot.
struct PointedChart {
    ChartView chart;
    QImage still;
    QImage hovered;
    QPointF inside;
};

std::unique_ptr<PointedChart> pointAtQuarter(const Look& look)
{
    const AppearanceScope scope(look.appearance);
    auto shot = std::make_unique<PointedChart>();
    ChartView& chart = shot->chart;
    chart.setCalendar(Calendar::utc());
    chart.resize(600, 220);
    chart.setContent(metNorwayContent(Calendar::utc().instant(2026, 1, 10, 10)));
    shot->still = render(chart, look.ratio);
    shot->inside = QPointF(chart.plotRect().left() + chart.plotRect().width() / 4, chart.plotRect().center().y());
    QMouseEvent move(QEvent::MouseMove, shot->inside, shot->inside, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
    shot->hovered = render(chart, look.ratio);
    return shot;
}

// The summary under the chart is the read-out: the pointer over the chart picks its time and draws
// its rule, but no box of series names and run keys.
TEST(CompareChartPixels, PointerDrawsNoBoxOfRunKeys)
{
    for (const Look& look : kLooks) {
        const auto shot = pointAtQuarter(look);
        const auto& [chart, still, hovered, inside] = *shot;
        ASSERT_TRUE(chart.currentReadout()) << look.name();
        EXPECT_NEAR(chart.currentReadout()->x, *chart.valueAt(inside.x()), 1e-6) << look.name();
        keep(hovered, "compare-hover " + look.name());
        // Only the rule's columns differ from the chart without the pointer.
        const int rule = int(inside.x() * look.ratio);
        int elsewhere = 0;
        for (int y = 0; y < hovered.height(); ++y)
            for (int x = 0; x < hovered.width(); ++x)
                elsewhere += std::abs(x - rule) > 2 * look.ratio && hovered.pixel(x, y) != still.pixel(x, y);
        EXPECT_EQ(elsewhere, 0) << look.name() << ": a hover box was drawn";
    }
}

// The selection's rule is the secondary text colour at half its own strength, so it stays behind
// the sources' lines: over the bare plot it lays the secondary colour's opacity times 0.5.
TEST(CompareChartPixels, SelectionRuleIsTheSecondaryColourAtHalfStrength)
{
    for (const Look& look : kLooks) {
        const auto shot = pointAtQuarter(look);
        const auto& [chart, still, hovered, inside] = *shot;
        const QColor secondary = systemColor(SystemColor::secondaryLabel, look.appearance);
        const QColor ground = background(look.appearance);
        const int top = int(chart.plotRect().top() * look.ratio) + 1;
        const int bottom = int(chart.plotRect().bottom() * look.ratio) - 1;
        // The rule's columns, measured where the chart without the pointer shows the bare ground.
        const int near = int(inside.x() * look.ratio);
        int columns = 0;
        for (int x = near - 2 * int(look.ratio); x <= near + 2 * int(look.ratio); ++x) {
            double opacity = 0;
            int rows = 0;
            for (int y = top; y < bottom; ++y) {
                if (still.pixelColor(x, y) != ground || hovered.pixelColor(x, y) == ground)
                    continue;
                opacity += opacityOver(hovered.pixelColor(x, y), ground, QColor(secondary.rgb()));
                ++rows;
            }
            if (rows == 0)
                continue;
            ++columns;
            EXPECT_GE(rows, (bottom - top) / 2) << look.name() << ": the rule is broken at x " << x;
            EXPECT_NEAR(opacity / rows, secondary.alphaF() * 0.5, 0.02)
                << look.name() << ": the rule over the ground at x " << x << " of " << ground.name().toStdString();
        }
        EXPECT_EQ(columns, int(look.ratio)) << look.name() << ": a rule one point wide";
    }
}

// NOAA GFS's values carry a dot each besides the line, 16 square points large: the ink the dots
// add over the chart without them, in square points, is 16 per dot.
TEST(CompareChartPixels, GlobalModelDotsAreSixteenSquarePoints)
{
    const Date now = Calendar::utc().instant(2026, 1, 10, 10);
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.now = now;
    SourceForecast gfs;
    gfs.source = WeatherSource::gfs;
    // Seven hours apart: every value is a run of its own, so no line is drawn and only dots show.
    constexpr int kDots = 9;
    for (int i = 0; i < kDots; ++i) {
        ForecastPoint point;
        point.time = now + Seconds((3 + 7 * i) * 3600.0);
        point.temperature = 8 + i % 3;
        gfs.points.push_back(point);
    }
    const auto variable = WeatherCompareChart::Variable::temperature;
    const auto items = WeatherCompareChart::items({ gfs }, variable, context, now);
    ChartContent dotted = WeatherCompareChart::content(items, { gfs }, variable, context);
    dotted.yDomain = std::pair(0.0, 20.0);
    ChartContent bare = dotted;
    std::erase_if(bare.series, [](const ChartSeries& series) { return series.mark == ChartMark::point; });
    ASSERT_EQ(bare.series.size() + 1, dotted.series.size());
    for (const Look& look : kLooks) {
        const QColor purple = [&look] {
            const AppearanceScope scope(look.appearance);
            return WeatherCompareChart::sourceColor(WeatherSource::gfs);
        }();
        const QImage with = renderChart(dotted, QSize(600, 220), look);
        const QImage without = renderChart(bare, QSize(600, 220), look);
        keep(with, "compare-gfs-dots " + look.name());
        double ink = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ink += opacityOver(with.pixelColor(x, y), without.pixelColor(x, y), purple);
        EXPECT_NEAR(ink / (look.ratio * look.ratio) / kDots, 16, 1.2) << look.name();
    }
}

// Temperatures fitted to their data still end on labelled marks: a day from 3.2 to 19.6 degrees
// rises no higher than the top label.
TEST(CompareChartPixels, TemperaturesStayUnderTheTopLabel)
{
    const ChartContent content = metNorwayContent(
        Calendar::utc().instant(2026, 1, 10, 10),
        [](int hour) { return 3.2 + 16.4 * (1 - std::cos(hour / 23.0 * 2 * M_PI)) / 2; }, 24);
    for (const Look& look : kLooks) {
        const QColor line = [&look] {
            const AppearanceScope scope(look.appearance);
            return WeatherCompareChart::sourceColor(WeatherSource::metNorway);
        }();
        QRectF plot;
        const QImage image = renderChart(content, QSize(600, 220), look, {}, &plot);
        keep(image, "compare-temperature-top " + look.name());
        const auto scaled = [&](double points) { return int(std::lround(points * look.ratio)); };
        const int lineTop
            = rowsOf(image, QRect(scaled(plot.left()), 0, scaled(plot.width()), image.height()), line).first;
        ASSERT_LT(lineTop, image.height()) << look.name();
        const double topLabel = labelRowMiddles(image,
            QRect(scaled(plot.left() - 16), 0, scaled(10), scaled(plot.center().y())), background(look.appearance))
                                    .first;
        ASSERT_TRUE(std::isfinite(topLabel)) << look.name();
        EXPECT_GE(lineTop, topLabel - 1.5 * look.ratio)
            << look.name() << ": the line rises to row " << lineTop << ", the top label is centred at row " << topLabel;
    }
}

// The desktop turning dark or light while the chart is shown: the sources' lines take the new
// appearance's colours at once, as a chart built in it draws them.
TEST(CompareChartPixels, ALiveAppearanceSwitchRedrawsTheLinesAsAFreshChart)
{
    for (const Appearance to : { Appearance::dark, Appearance::light }) {
        const std::string name = to == Appearance::dark ? "compare to dark" : "compare to light";
        SCOPED_TRACE(name);
        const auto build = [] {
            auto chart = std::make_unique<ChartView>();
            chart->setCalendar(Calendar::utc());
            chart->setContent(metNorwayContent(Calendar::utc().instant(2026, 1, 10, 10)));
            return chart;
        };
        EXPECT_EQ(pixelsUnlikeFresh(to, { 600, 220 }, build, name), 0);
    }
}

} // namespace
} // namespace tallyvane
