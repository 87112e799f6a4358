#include <gtest/gtest.h>

#include "Tallyvane/Weather/Dashboard/HourlyStripContent.h"
#include "Tallyvane/Weather/Dashboard/MacPopoverHourly.h"

namespace tallyvane {
namespace {

// 2025-06-21 00:40 UTC; Zürich is two hours ahead.
const Date kStart = dateFromUnixSeconds(1'750'466'400);

ConsensusForecast hours(int count)
{
    ConsensusForecast forecast;
    forecast.location.latitude = 47.37;
    forecast.location.longitude = 8.54;
    for (int i = 0; i < count; ++i) {
        WeatherSample sample;
        sample.date = kStart + Seconds(3'600.0 * i);
        sample.temperatureC = 20;
        sample.condition = WeatherCondition::clear;
        forecast.hourly.push_back(sample);
    }
    return forecast;
}

WeatherSettings unit(TemperatureUnit temperatureUnit)
{
    return WeatherSettings(temperatureUnit, WindSpeedUnit::kilometersPerHour, {}, false, false, 12, 16, 30, {},
        WeatherSettings::currentProviderCatalogVersion, true, false, false, false);
}

TEST(HourlyStripCell, FirstTwelveHoursWithHourStartsAndDayOrNight)
{
    const auto zurich = QTimeZone("Europe/Zurich");
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_TRUE(HourlyStripCell::cells(hours(0), unit(TemperatureUnit::celsius)).empty());
    EXPECT_EQ(HourlyStripCell::cells(hours(5), unit(TemperatureUnit::celsius)).size(), 5u);
    const auto cells = HourlyStripCell::cells(hours(30), unit(TemperatureUnit::fahrenheit), german, zurich);
    ASSERT_EQ(cells.size(), 12u);
    // 02:40 local time reads as the start of its hour on a twelve-hour clock, also in German.
    EXPECT_EQ(cells[0].hour.substr(0, 4), "2:00");
    EXPECT_EQ(cells[0].temperature, "68\u00b0");
    EXPECT_FALSE(cells[0].isDaylight); // before sunrise in Zürich
    EXPECT_TRUE(cells[10].isDaylight); // 12:40 local
}

TEST(MacPopoverHourly, OneSixtyPointCellPerHourWithoutScrollBars)
{
    MacPopoverHourly strip;
    strip.setValues(hours(30), unit(TemperatureUnit::celsius));
    EXPECT_EQ(strip.cells().size(), 12u);
    ASSERT_NE(strip.widget(), nullptr);
    EXPECT_EQ(strip.widget()->sizeHint().width(), 12 * MacPopoverHourly::kCellWidth);
    EXPECT_EQ(strip.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    strip.setValues(hours(0), unit(TemperatureUnit::celsius));
    EXPECT_TRUE(strip.cells().empty());
}

} // namespace
} // namespace tallyvane
