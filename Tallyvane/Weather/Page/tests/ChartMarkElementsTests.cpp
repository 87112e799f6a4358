// What assistive technology hears of the weather page's charts: every drawn mark as a child of the
// chart, its values named as they are plotted, and the rule the user picked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Charts/tests/support/ChartElements.h"
#include "Tallyvane/Weather/Page/ForecastLanesContent.h"
#include "Tallyvane/Weather/Page/WeatherCompareChart.h"
#include "Tallyvane/Weather/Page/tests/PageFixtures.h"
#include "Tallyvane/Weather/SolarMemo.h"

namespace tallyvane {
namespace chart_mark_elements_tests {

using Spoken = std::vector<std::pair<std::string, std::string>>;

const Date kTen = Calendar::utc().instant(2026, 1, 10, 10);

// The page's present is 10:00 UTC, on a 24-hour clock, at Sydney, where it is night.
WeatherContext sydneyInUtc()
{
    return pagefixtures::context(pagefixtures::kSydney, "UTC", kTen);
}

// Six hours from 10:00 UTC, in Sydney's night: everything at 10:00 (gusts only then, so they end
// early), the warmest hour at 11:00 where the sources thin out, the coldest at 12:00; an
// observation from 08:00.
WeatherForecastChart busyMorning()
{
    std::vector<CombinedPoint> points;
    for (int i = 0; i < 6; ++i) {
        CombinedPoint p;
        p.time = kTen + Seconds(3600.0 * i);
        p.temperature = p.low = p.high = 10;
        p.contributors = 2;
        points.push_back(p);
    }
    auto& first = points[0];
    first.low = 8;
    first.high = 12;
    first.apparentTemperature = 5;
    first.rainChance = 40;
    first.rainMm = 1.25;
    first.windKph = 12;
    first.gustKph = 30;
    first.windDirection = 270;
    first.clearSkyUV = 3;
    first.contributors = 3;
    points[1].temperature = 14;
    points[2].temperature = 6;
    AirportObservation observation;
    observation.observedAt = kTen - Seconds(7200);
    observation.temperatureC = 9;
    return WeatherForecastChart { std::move(points), sydneyInUtc(), observation, std::nullopt };
}

std::pair<std::string, std::string> childNamed(const Spoken& spoken, const std::string& label, std::size_t nth = 0)
{
    for (const auto& child : spoken)
        if (child.first == label && nth-- == 0)
            return child;
    return { "<none>", label };
}

void show(ChartView& chart, int height, ChartContent content)
{
    chart.resize(700, height);
    chart.setCalendar(Calendar::utc());
    chart.setContent(std::move(content));
}

void pointerAt(ChartView& chart, QEvent::Type type, Date time)
{
    const QRectF plot = chart.plotRect();
    const auto [first, last] = chart.xRange();
    const QPointF at(plot.left() + (unixSeconds(time) - first) / (last - first) * plot.width(), plot.center().y());
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, chart.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&chart, &event);
}

TEST(ChartMarkElements, EveryLanesMarkNamesItsPlottedValues)
{
    SolarMemo memo;
    ChartView chart;
    show(chart, 400, ForecastLanesContent::content(busyMorning(), memo));
    const Spoken spoken = ChartElements::spoken(chart);

    struct Case {
        std::string label;
        std::size_t nth;
        std::string value;
    };
    const Case cases[] {
        { "Night", 0, "Night start Today 10:00, Night end Today 15:00, Bottom 0, Top 100" },
        { "Lane separator", 0, "Lane 39" },
        { "Lane separator", 1, "Lane 9" },
        { "gusts end", 0, "Gust end Today 10:00, Lane 33" },
        { "fewer sources", 0, "Fewer sources Today 11:00" },
        { "Source range", 0, "Time Today 10:00, Low 8\u00b0, High 12\u00b0" },
        { "Feels like", 0, "Time Today 10:00, Feels like 5\u00b0" },
        { "Temperature", 1, "Time Today 11:00, Temperature 14\u00b0" },
        { "Observed", 0, "Observed Today 10:00, Observed temperature 9\u00b0" },
        { "Warmest hour", 0, "High Today 11:00, High value 14\u00b0" },
        { "Coldest hour", 0, "Low Today 12:00, Low value 6\u00b0" },
        { "Rain amount", 0, "Start Today 09:36, End Today 10:24, Base 39, Amount 1.25 mm" },
        { "Rain chance", 0, "Time Today 10:00, Rain chance 40%" },
        { "Wind", 0, "Time Today 10:00, Wind 12 km/h" },
        { "Gust", 0, "Time Today 10:00, Gust 30 km/h" },
        { "Wind direction", 0, "Time Today 10:00, Direction from 270\u00b0" },
        { "UV 3", 0, "Start Today 09:30, End Today 10:30, UV low 0, UV high 4" },
    };
    for (const auto& [label, nth, value] : cases)
        EXPECT_EQ(childNamed(spoken, label, nth), std::pair(label, value)) << label << " #" << nth;
    // One element per drawn value: six temperatures and band hours, one of everything the first
    // hour alone carries; nothing for the hours without it.
    const auto count = [&](const std::string& label) {
        return std::count_if(spoken.begin(), spoken.end(), [&](const auto& child) { return child.first == label; });
    };
    EXPECT_EQ(count("Temperature"), 6);
    EXPECT_EQ(count("Source range"), 6);
    EXPECT_EQ(count("Gust"), 1);
    EXPECT_EQ(count("Rain amount"), 1);
    EXPECT_EQ(count("Selected"), 0) << "no hour picked yet";
}

// The picked hour's rule is the last child while it stands, named by the hour it stands at.
TEST(ChartMarkElements, ThePickedHoursRuleIsAChildWhileItStands)
{
    SolarMemo memo;
    ChartView lanes;
    show(lanes, 400, ForecastLanesContent::content(busyMorning(), memo));
    const std::size_t marks = ChartElements::spoken(lanes).size();
    pointerAt(lanes, QEvent::MouseButtonPress, kTen + Seconds(3 * 3600));
    auto spoken = ChartElements::spoken(lanes);
    ASSERT_EQ(spoken.size(), marks + 1);
    EXPECT_EQ(spoken.back(), (std::pair<std::string, std::string>("Selected", "Selected Today 13:00")));
    QAccessibleInterface* rule = QAccessible::queryAccessibleInterface(&lanes)->child(int(marks));
    ASSERT_NE(rule, nullptr);
    const QRect plot = lanes.plotRect().toAlignedRect();
    EXPECT_GE(rule->rect().height(), plot.height() - 1) << "the rule spans the plot";

    // The comparison chart follows the hovering pointer: the rule comes and goes with it.
    const WeatherContext context = sydneyInUtc();
    std::vector<SourceForecast> forecasts(1);
    forecasts[0].source = WeatherSource::metNorway;
    for (int i = 0; i < 4; ++i) {
        ForecastPoint p;
        p.time = kTen + Seconds(3600.0 * i);
        p.temperature = 18 - i;
        forecasts[0].points.push_back(p);
    }
    using namespace WeatherCompareChart;
    const auto items = WeatherCompareChart::items(forecasts, Variable::temperature, context, kTen);
    ChartView compare;
    show(compare, 230, content(items, plotted(forecasts, items), Variable::temperature, context));
    spoken = ChartElements::spoken(compare);
    ASSERT_EQ(spoken.size(), 4u);
    EXPECT_EQ(spoken[1],
        (std::pair<std::string, std::string>(
            "MET Norway", "Time Today 11:00, Temperature 17\u00b0, Run metNorway0, Source MET Norway")));
    pointerAt(compare, QEvent::MouseMove, kTen + Seconds(2 * 3600));
    spoken = ChartElements::spoken(compare);
    ASSERT_EQ(spoken.size(), 5u);
    EXPECT_EQ(spoken.back().first, "Selected");
    EXPECT_EQ(spoken.back().second.rfind("Selected Today 1", 0), 0u) << spoken.back().second;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&compare, &leave);
    EXPECT_EQ(ChartElements::spoken(compare).size(), 4u);
}

} // namespace chart_mark_elements_tests
} // namespace tallyvane
