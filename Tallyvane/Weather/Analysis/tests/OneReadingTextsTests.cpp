#include <gtest/gtest.h>

#include <string>

#include "Tallyvane/Weather/Analysis/AnalysisHourlyTable.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "Tallyvane/Weather/Page/WeatherDailyOutlook.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSections.h"
#include "Tallyvane/Weather/Widgets/WeatherMenuSnapshot.h"

namespace tallyvane {
namespace {

// One blended hour handed to every view that writes its figures: the dropdown's tiles, the weather
// page's hourly table and the analysis page's hourly table and conditions. Whatever the view, a
// figure is the stored value converted to the user's unit once and then rounded, halves away from
// zero: a gust of 8.05 m/s (28.98 km/h) never reads 28 in one view and 29 in another.
TEST(OneReadingTexts, EveryViewWritesTheSameFiguresForTheSameHour)
{
    struct Case {
        const char* what;
        double gustKph, windKph, rainChance, humidity;
        WindSpeedUnit unit;
        const char *gust, *wind, *rain, *humidityText;
    };
    const Case cases[] = {
        { "7.9 m/s gust", 7.9 * 3.6, 12.4, 40, 0.42, WindSpeedUnit::kilometersPerHour, "28 km/h", "12 km/h", "40",
            "42%" },
        { "8.05 m/s gust", 8.05 * 3.6, 12.6, 40, 0.42, WindSpeedUnit::kilometersPerHour, "29 km/h", "13 km/h", "40",
            "42%" },
        // Medians of two sources land on halves.
        { "halves", 28.5, 12.5, 28.5, 0.625, WindSpeedUnit::kilometersPerHour, "29 km/h", "13 km/h", "29", "63%" },
        { "miles", 40, 12.1, 2.5, 0.125, WindSpeedUnit::milesPerHour, "25 mph", "8 mph", "3", "13%" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CombinedPoint point;
        point.time = Calendar::utc().instant(2026, 3, 1, 15, 0, 0);
        point.temperature = 12;
        point.low = 11;
        point.high = 13;
        point.contributors = 2;
        point.gustKph = c.gustKph;
        point.windKph = c.windKph;
        point.rainChance = c.rainChance;
        point.humidity = c.humidity;
        const WeatherSettings settings(TemperatureUnit::celsius, c.unit, {}, true, false, 12, 16, 30, {},
            WeatherSettings::currentProviderCatalogVersion, true, true, true, false);
        WeatherContext context;
        context.windUnit = c.unit;
        context.now = point.time;
        WeatherMenuSnapshot snapshot;
        snapshot.points = { point };
        snapshot.ctx = context;

        const auto tiles = WeatherMenuSections::tiles(snapshot);
        const auto pageRow = WeatherHourlyTable::row(point, context);
        const auto analysisConditions
            = AnalysisHourlyTable::cells(point, false, settings, Calendar::utc(), ClockText::HourCycle::twentyFourHour);
        const auto analysisAtmosphere
            = AnalysisHourlyTable::cells(point, true, settings, Calendar::utc(), ClockText::HourCycle::twentyFourHour);

        EXPECT_EQ(tiles.gusts, "gusts " + std::string(c.gust)) << "dropdown";
        EXPECT_EQ(pageRow[7], c.gust) << "weather page's hourly table";
        EXPECT_EQ(analysisAtmosphere[4], c.gust) << "analysis hourly table";

        EXPECT_EQ(tiles.windSpeed + " " + tiles.windUnit, c.wind) << "dropdown";
        EXPECT_EQ(pageRow[6], c.wind) << "weather page's hourly table";
        EXPECT_EQ(analysisConditions[6], c.wind) << "analysis hourly table";
        EXPECT_EQ(AnalysisPoints::conditionFigures(point, settings).wind, c.wind) << "analysis conditions";

        EXPECT_EQ(tiles.rain, c.rain + std::string("%")) << "dropdown";
        EXPECT_EQ(pageRow[4], c.rain) << "weather page's hourly table";
        EXPECT_EQ(analysisConditions[5], c.rain) << "analysis hourly table";

        EXPECT_EQ(pageRow[8], c.humidityText) << "weather page's hourly table";
        EXPECT_EQ(analysisConditions[7], c.humidityText) << "analysis hourly table";
    }
}

} // namespace
} // namespace tallyvane
