#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ChartView.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverDaily.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverTrend.h"

namespace tallyvane {
namespace dashboard_panels_tests {

const WeatherSettings kPanelSettings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, true, false, 12,
    16, 30, {}, WeatherSettings::currentProviderCatalogVersion, true, true, true, false);

Date dayStart(int day)
{
    return Calendar::current().instant(2026, 3, day);
}

std::vector<DailyForecast> daysFrom(int count)
{
    std::vector<DailyForecast> days;
    for (int i = 0; i < count; ++i)
        days.push_back({ .date = dayStart(1 + i), .highC = 10.0 + i, .lowC = 2.0 + i });
    return days;
}

TEST(MacPopoverDaily, ShowMoreOpensUpToTenDaysAndRowsToggleTheirDetail)
{
    MacPopoverDaily panel;
    panel.setValues(daysFrom(3), kPanelSettings, dayStart(1));
    EXPECT_EQ(panel.rowButtons().size(), 3u);
    EXPECT_FALSE(panel.showMoreButton());

    panel.setValues(daysFrom(4), kPanelSettings, dayStart(1));
    ASSERT_TRUE(panel.showMoreButton());
    EXPECT_EQ(panel.showMoreButton()->text(), QStringLiteral("Show 4 days \u203a"));
    EXPECT_EQ(panel.showMoreButton()->accessibleDescription(), QStringLiteral("Collapsed"));
    QTest::mouseClick(panel.showMoreButton(), Qt::LeftButton);
    EXPECT_EQ(panel.rowButtons().size(), 4u);
    EXPECT_EQ(panel.showMoreButton()->text(), QStringLiteral("Show fewer days"));
    EXPECT_EQ(panel.showMoreButton()->accessibleDescription(), QStringLiteral("Expanded"));

    panel.setValues(daysFrom(12), kPanelSettings, dayStart(1));
    EXPECT_EQ(panel.rowButtons().size(), 10u); // still showing all: at most ten
    QTest::mouseClick(panel.showMoreButton(), Qt::LeftButton);
    EXPECT_EQ(panel.showMoreButton()->text(), QStringLiteral("Show 10 days \u203a"));

    // Two rows open at once; a second press closes; the state reads on each row.
    QTest::mouseClick(panel.rowButtons()[0], Qt::LeftButton);
    QTest::mouseClick(panel.rowButtons()[2], Qt::LeftButton);
    EXPECT_EQ(panel.expanded(), (std::set { dayStart(1), dayStart(3) }));
    EXPECT_EQ(panel.rowButtons()[2]->accessibleDescription(), QStringLiteral("Expanded"));
    EXPECT_EQ(panel.rowButtons()[1]->accessibleDescription(), QStringLiteral("Collapsed"));
    QTest::mouseClick(panel.rowButtons()[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(panel.expanded(), (std::set { dayStart(3) }));
    EXPECT_TRUE(panel.rowButtons()[0]->accessibleName().startsWith(
        QLocale().toString(QDate(2026, 3, 1), QLocale::ShortFormat)));
}

std::vector<WeatherSample> hoursFrom(int count)
{
    std::vector<WeatherSample> samples;
    for (int i = 0; i < count; ++i) {
        WeatherSample sample;
        sample.date = Calendar::current().instant(2026, 3, 1, 8 + i);
        sample.temperatureC = 5 + i;
        samples.push_back(sample);
    }
    return samples;
}

TEST(MacPopoverTrend, EmptyStateInspectionAndShrinkingSamples)
{
    MacPopoverTrend panel;
    panel.resize(340, 200);
    panel.setValues({}, kPanelSettings);
    EXPECT_FALSE(panel.emptyLabel()->isHidden());
    EXPECT_EQ(panel.emptyLabel()->text(), QStringLiteral("No hourly temperature forecast available"));
    EXPECT_TRUE(panel.readoutLabel()->isHidden());
    EXPECT_TRUE(panel.slider()->isHidden());

    panel.setValues(hoursFrom(12), kPanelSettings);
    EXPECT_TRUE(panel.emptyLabel()->isHidden());
    EXPECT_EQ(panel.slider()->maximum(), 11);
    panel.slider()->setValue(9);
    EXPECT_EQ(panel.inspection(), 9);

    // Rain without chances: the empty state in rain words while the slider and read-out go on.
    panel.setMetric(TrendChartContent::Metric::rain);
    EXPECT_EQ(panel.emptyLabel()->text(), QStringLiteral("No hourly rain probability forecast available"));
    EXPECT_TRUE(panel.readoutLabel()->text().endsWith(QStringLiteral("No reading")));
    EXPECT_EQ(panel.inspection(), 9);

    panel.setMetric(TrendChartContent::Metric::temperature);
    panel.setValues(hoursFrom(5), kPanelSettings);
    EXPECT_EQ(panel.slider()->maximum(), 4);
    EXPECT_EQ(panel.slider()->value(), 4);
    EXPECT_TRUE(panel.readoutLabel()->text().endsWith(QStringLiteral("9\u00b0C forecast"))); // the fifth hour

    // A press over the plot inspects the hour under it; the right edge is the last hour.
    panel.show();
    QApplication::processEvents();
    const QRectF plot = panel.chartView()->plotRect();
    QTest::mouseClick(panel.chartView(), Qt::LeftButton, {}, QPoint(int(plot.left() + 1), int(plot.center().y())));
    EXPECT_EQ(panel.inspection(), 0);
    panel.updateInspection(plot.right());
    EXPECT_EQ(panel.inspection(), 4);
}

} // namespace dashboard_panels_tests
} // namespace tallyvane
