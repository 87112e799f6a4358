/*
 * Checks the static functions that turn daily forecasts into what a list row shows: a temperature
 * scale shared by the days, a bar placed on that scale, the number of days shown, and the row's
 * texts. The inputs hang on one fixed noon, and the row tests pass their own locale and UTC, so
 * the expected dates and times do not depend on the machine's settings.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Weather/Dashboard/DailyListContent.h"

namespace tallyvane {
namespace {

const Date kNoon = dateFromUnixSeconds(1'765'627'200); // Sat 2025-12-13 12:00 UTC

// Builds a cloudy day starting at UTC midnight, offset days from kNoon's date: noon less 12 hours,
// plus 86,400 seconds a day. Rain chance, sunrise and sunset are not set here; the last test
// relies on that for its placeholder and its short details.
DailyForecast day(int offset, double low, double high)
{
    DailyForecast made;
    made.date = kNoon - Seconds(12 * 3600) + Seconds(86'400.0 * offset);
    made.lowC = low;
    made.highC = high;
    made.condition = WeatherCondition::cloudy;
    return made;
}

TEST(DailyListContent, ScaleCoversEveryDayAndSpansAtLeastOneDegree)
{
    EXPECT_EQ(DailyListContent::temperatureRange({}), std::pair(0.0, 1.0));
    EXPECT_EQ(DailyListContent::temperatureRange({ day(0, 4, 4), day(1, 4, 4) }), std::pair(4.0, 5.0));
    std::vector days { day(0, 2, 9), day(1, 3, 10), day(2, 1, 8) };
    EXPECT_EQ(DailyListContent::temperatureRange(days), std::pair(1.0, 10.0));
    days.push_back(day(7, -11, -2)); // a cold hidden eighth day widens the scale of all
    EXPECT_EQ(DailyListContent::temperatureRange(days), std::pair(-11.0, 10.0));
}

TEST(DailyListContent, BarsStayOnTheirTrack)
{
    struct Case {
        double low, high;
        std::pair<double, double> range;
        DailyListContent::Bar expected;
    };
    // A bar is its left edge and width on a track 100 wide. For 5 to 15 on a scale of 0 to 20, the
    // left is 5/20 of 100 = 25 and the width 10/20 of 100 = 50.
    const Case cases[] = {
        { 0, 10, { 0, 20 }, { 0, 50 } }, { 5, 15, { 0, 20 }, { 25, 50 } },
        { 8, 8, { 0, 20 }, { 40, 2 } }, // no span: two points wide
        { 4, 4, { 4, 5 }, { 0, 2 } }, // every day alike: at the left edge
        { 20, 20, { 0, 20 }, { 98, 2 } }, // at the top of the scale: kept inside the track
    };
    for (const auto& c : cases)
        EXPECT_EQ(DailyListContent::bar(day(0, c.low, c.high), c.range, 100), c.expected) << c.low << " " << c.high;
}

TEST(DailyListContent, ShownDaysAndTheShowMoreTitle)
{
    EXPECT_EQ(DailyListContent::shownCount(3, false), 3u);
    EXPECT_FALSE(DailyListContent::showMoreTitle(3, false));
    // The title counts all the days that will be on show, not the extra ones: 4, not 1. With 12
    // days it says 10, the same cap shownCount applies.
    EXPECT_EQ(DailyListContent::showMoreTitle(4, false), "Show 4 days \u203a");
    EXPECT_EQ(DailyListContent::shownCount(4, true), 4u);
    EXPECT_EQ(DailyListContent::showMoreTitle(4, true), "Show fewer days");
    EXPECT_EQ(DailyListContent::showMoreTitle(12, false), "Show 10 days \u203a");
    EXPECT_EQ(DailyListContent::shownCount(12, true), 10u);
}

TEST(DailyListContent, RowTextsAndDetails)
{
    const WeatherSettings celsius(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, {}, false, false, 12, 16,
        30, {}, WeatherSettings::currentProviderCatalogVersion, true, false, false, false);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Chosen for rounding: -0.4 must read as 0 without a minus sign, and 6.5 as 7.
    auto today = day(0, -0.4, 6.5);
    today.precipitationProbability = 0.62;
    today.sunrise = kNoon - Seconds(4 * 3600);
    today.sunset = kNoon + Seconds(4 * 3600 + 1800);
    auto row = DailyListContent::row(today, celsius, kNoon, english, QTimeZone::utc());
    EXPECT_EQ(row.name, "Today");
    EXPECT_EQ(row.accessibleLabel, "Dec 13, 2025, Cloudy, low 0\u00b0, high 7\u00b0, rain chance 62%");
    // Stops the test here on a wrong count, since the lines below index into details.
    ASSERT_EQ(row.details.size(), 3u);
    EXPECT_TRUE(row.details[1].starts_with("Sunrise 8:00")) << row.details[1];
    // A locale whose short time carries seconds (the preview export runs in "C") still shows
    // hours and minutes.
    const auto plain = DailyListContent::row(today, celsius, kNoon, QLocale::c(), QTimeZone::utc());
    EXPECT_EQ(plain.details[1], "Sunrise 08:00");
    EXPECT_EQ(plain.details[2], "Sunset 16:30");

    const auto tomorrow = DailyListContent::row(day(1, 1, 2), celsius, kNoon, english, QTimeZone::utc());
    EXPECT_EQ(tomorrow.name, "Sun");
    EXPECT_EQ(tomorrow.rain, "--%");
    EXPECT_EQ(tomorrow.details, std::vector<std::string> { "Cloudy" }); // polar day or night: title alone
}

} // namespace
} // namespace tallyvane
