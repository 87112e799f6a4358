// The analysis page's temperature band and blended crosses as drawn, light and dark, at 1x and 2x.
#include <gtest/gtest.h>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Weather/Analysis/AnalysisLanes.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/Analysis/AnalysisSourceComparison.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

const WeatherSettings kCelsius(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12, 16, 30,
    {}, WeatherSettings::currentProviderCatalogVersion, true, true, true, false);

// Six level hours at 12 °C with sources from 4 to 20 °C: a wide band around a flat line.
std::vector<CombinedPoint> levelHours()
{
    std::vector<CombinedPoint> points;
    for (int hour = 0; hour < 6; ++hour) {
        CombinedPoint point;
        point.time = Calendar::utc().instant(2026, 3, 1, 10 + hour, 0);
        point.temperature = 12;
        point.low = 4;
        point.high = 20;
        point.contributors = 3;
        points.push_back(point);
    }
    return points;
}

TEST(AnalysisChartPixels, SourceRangeBandAtATenthOfItsColour)
{
    const auto points = levelHours();
    const std::pair domain { points.front().time, points.back().time };
    const auto content = AnalysisLanes::temperatureChart(points, domain, std::nullopt, TemperatureUnit::celsius);
    for (const Look& look : kLooks) {
        QRectF plot;
        std::pair<double, double> yRange;
        const QImage image = renderChart(
            content, QSize(400, 200), look, [&](ChartView& chart) { yRange = chart.yRange(); }, &plot);
        keep(image, "analysis-band " + look.name());
        const auto y = [&](double celsius) {
            return plot.bottom() - (celsius - yRange.first) / (yRange.second - yRange.first) * plot.height();
        };
        // Between the line at 12 and the band's top at 20, clear of grid lines: sample one row.
        const QColor blue = MeterChartStyle::blue().resolve(look.appearance);
        const QColor paper = background(look.appearance);
        double least = 1;
        for (double celsius = 14; celsius <= 18; celsius += 0.5) {
            const QRect row(int((plot.left() + plot.width() * 0.3) * look.ratio), int(y(celsius) * look.ratio),
                int(plot.width() * 0.1 * look.ratio), 1);
            least = std::min(least, opacityOver(meanColor(image, row), paper, blue));
        }
        EXPECT_NEAR(least, 0.1, 0.012) << look.name();
    }
}

TEST(AnalysisChartPixels, BlendedCrossesInThePrimaryTextColour)
{
    using namespace AnalysisSourceComparison;
    const auto points = levelHours();
    const std::vector<SourceForecast> none;
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        const auto content = AnalysisSourceComparison::content(
            { none, points, { points.front().time, points.back().time }, Metric::temperature, kCelsius, true,
                std::nullopt, Calendar::utc(), ClockText::HourCycle::twentyFourHour });
        QRectF plot;
        std::pair<double, double> xRange;
        std::pair<double, double> yRange;
        const QImage image = renderChart(
            content, QSize(400, 200), look,
            [&](ChartView& chart) {
                xRange = chart.xRange();
                yRange = chart.yRange();
            },
            &plot);
        keep(image, "analysis-crosses " + look.name());
        const QColor paper = background(look.appearance);
        // The cross of 12:00: its strongest pixel is the primary text colour.
        const double x = plot.left()
            + (unixSeconds(points[2].time) - xRange.first) / (xRange.second - xRange.first) * plot.width();
        const double y = plot.bottom() - (12 - yRange.first) / (yRange.second - yRange.first) * plot.height();
        const QPoint centre = (QPointF(x, y) * look.ratio).toPoint();
        const QColor ink
            = strongestInk(image, QRect(centre - QPoint(5, 5) * look.ratio, QSize(10, 10) * look.ratio), paper);
        const QColor primary = TextStyles::color(Tone::primary);
        EXPECT_NEAR(ink.red(), primary.red(), 30) << look.name();
        EXPECT_NEAR(ink.green(), primary.green(), 30) << look.name();
        EXPECT_NEAR(ink.blue(), primary.blue(), 30) << look.name();
    }
}

// The inspection rule is drawn in the secondary text tone of the appearance it shows in.
TEST(AnalysisChartPixels, InspectionRuleInTheSecondaryTone)
{
    const auto points = levelHours(); // no rain: the lane holds the rule alone, at 11:00, clear of the time grid
    const std::pair domain { points.front().time, points.back().time };
    const auto lane = AnalysisLanes::lanes(kCelsius)[0];
    const auto content = AnalysisLanes::laneChart(lane, points, domain, points[1].time, TemperatureUnit::celsius);
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        QRectF plot;
        std::pair<double, double> xRange;
        const QImage image = renderChart(
            content, QSize(400, 160), look, [&](ChartView& chart) { xRange = chart.xRange(); }, &plot);
        keep(image, "analysis-rule " + look.name());
        const QColor paper = background(look.appearance);
        const QColor tone = TextStyles::color(Tone::secondary);
        const double a = tone.alphaF();
        const QColor expected = QColor::fromRgbF(float(tone.redF() * a + paper.redF() * (1 - a)),
            float(tone.greenF() * a + paper.greenF() * (1 - a)), float(tone.blueF() * a + paper.blueF() * (1 - a)));
        const double x = plot.left()
            + (unixSeconds(points[1].time) - xRange.first) / (xRange.second - xRange.first) * plot.width();
        // A stretch of the rule between grid lines, a few pixels either side of where it should be.
        const QRect stretch(int((x - 3) * look.ratio), int((plot.top() + plot.height() * 0.1) * look.ratio),
            int(6 * look.ratio), int(plot.height() * 0.08 * look.ratio));
        const QColor ink = strongestInk(image, stretch, paper);
        ASSERT_TRUE(ink.isValid()) << look.name();
        EXPECT_NEAR(ink.red(), expected.red(), 6) << look.name();
        EXPECT_NEAR(ink.green(), expected.green(), 6) << look.name();
        EXPECT_NEAR(ink.blue(), expected.blue(), 6) << look.name();
    }
}

// A screen reader hears each mark of the temperature chart and of a lane by its kind, then its values
// under the names the charts plot them with, and the inspection rule by its own name.
TEST(AnalysisChartElements, MarksReadTheirValueNames)
{
    auto points = levelHours();
    points.resize(2);
    points[1].apparentTemperature = 10;
    points[1].rainMm = 0.4;
    const std::pair domain { points.front().time, points.back().time };
    const auto calendar = Calendar::utc();
    const auto cycle = ClockText::HourCycle::twentyFourHour;
    ChartView chart;
    chart.resize(400, 190);
    chart.setContent(
        AnalysisLanes::temperatureChart(points, domain, points[1].time, TemperatureUnit::celsius, calendar, cycle));
    const std::string ten = "Time Mar 1, 10:00";
    const std::string eleven = "Time Mar 1, 11:00";
    using Spoken = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ChartElements::spoken(chart),
        (Spoken { { "Range", ten + ", Source low 4°, Source high 20°" }, { "Temperature", ten + ", Temperature 12°" },
            { "Range", eleven + ", Source low 4°, Source high 20°" }, { "Temperature", eleven + ", Temperature 12°" },
            { "Feels like", eleven + ", Feels like 10°" }, { "Inspection", "Inspection Mar 1, 11:00" } }));

    const auto rain = AnalysisLanes::lanes(kCelsius)[0];
    chart.setContent(
        AnalysisLanes::laneChart(rain, points, domain, std::nullopt, TemperatureUnit::celsius, calendar, cycle));
    EXPECT_EQ(ChartElements::spoken(chart), (Spoken { { "Precipitation amount", eleven + ", mm in next hour 0.4" } }));
}

} // namespace
} // namespace tallyvane
