// The weather page's source comparison chart under the pointer, light and dark, at 1x and 2x.
#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartPixels.h"
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"

namespace tallyvane {
namespace {

using namespace ChartPixels;

// The summary under the chart is the read-out: the pointer over the chart picks its time and draws
// its rule, but no box of series names and run keys.
TEST(CompareChartPixels, PointerDrawsNoBoxOfRunKeys)
{
    const Date now = Calendar::utc().instant(2026, 1, 10, 10);
    WeatherContext context;
    context.calendar = Calendar::utc();
    context.hourCycle = ClockText::HourCycle::twentyFourHour;
    context.now = now;
    SourceForecast met;
    met.source = WeatherSource::metNorway;
    met.fetchedAt = now;
    for (int hour = 0; hour < 48; ++hour) {
        ForecastPoint point;
        point.time = now + Seconds(hour * 3600.0);
        point.temperature = 10 + hour % 5;
        met.points.push_back(point);
    }
    const auto items = WeatherCompareChart::items({ met }, WeatherCompareChart::Variable::temperature, context, now);
    const auto content = WeatherCompareChart::content(
        items, WeatherCompareChart::plotted({ met }, items), WeatherCompareChart::Variable::temperature, context);
    for (const Look& look : kLooks) {
        const AppearanceScope scope(look.appearance);
        ChartView chart;
        chart.setCalendar(Calendar::utc());
        chart.resize(600, 220);
        chart.setContent(content);
        const QImage still = render(chart, look.ratio);
        const QPointF inside(chart.plotRect().left() + chart.plotRect().width() / 4, chart.plotRect().center().y());
        QMouseEvent move(QEvent::MouseMove, inside, inside, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        ASSERT_TRUE(chart.currentReadout()) << look.name();
        EXPECT_NEAR(chart.currentReadout()->x, *chart.valueAt(inside.x()), 1e-6) << look.name();
        const QImage hovered = render(chart, look.ratio);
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

} // namespace
} // namespace tallyvane
