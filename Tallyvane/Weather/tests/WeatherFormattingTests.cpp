/*
 * Pins the exact texts the weather formatting functions produce: rounding, missing and non-finite
 * values, relative times, local clock times, the menu bar title and the summaries. Most cases sit
 * on or next to a limit, so a change in rounding or in a comparison shows as a different string.
 * The functions get the time, locale and zone as arguments, which keeps the results the same on
 * any machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tallyvane/Weather/WeatherFormatting.h"

namespace tallyvane {
namespace {

namespace F = WeatherFormatting;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only the two menu bar switches vary, the condition and the confidence; both are off by default,
// which leaves the bare temperature.
WeatherSettings settings(bool condition = false, bool confidence = false)
{
    return WeatherSettings(TemperatureUnit::celsius, WindSpeedUnit::milesPerHour, std::nullopt, condition, confidence,
        12, 16, 30, {}, 3, true, false, true, false);
}

TEST(WeatherFormatting, RoundsHalvesAwayFromZeroAndShowsNonFiniteAsDash)
{
    struct Case {
        double celsius;
        TemperatureUnit unit;
        const char* expected;
    };
    // Halves move away from zero, so -0.5 gives -1, while -0.4 gives a plain 0 without a minus
    // sign. Fahrenheit is rounded after conversion: 21 * 1.8 + 32 = 69.8, shown as 70. A value
    // that is not finite keeps its unit behind the dash.
    const Case cases[] = {
        { 21.5, TemperatureUnit::celsius, "22°C" },
        { -0.4, TemperatureUnit::celsius, "0°C" },
        { -0.5, TemperatureUnit::celsius, "-1°C" },
        { 21, TemperatureUnit::fahrenheit, "70°F" },
        { -40, TemperatureUnit::fahrenheit, "-40°F" },
        { kNaN, TemperatureUnit::celsius, "\u2014°C" },
        { std::numeric_limits<double>::infinity(), TemperatureUnit::fahrenheit, "\u2014°F" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(F::temperatureWithUnit(c.celsius, c.unit), c.expected) << c.celsius;
    EXPECT_EQ(F::temperature(21.5, TemperatureUnit::celsius), "22°");

    EXPECT_EQ(F::windSpeed(12.4, WindSpeedUnit::kilometersPerHour), "12 km/h");
    // Speeds come in as km/h: 11.3 / 1.609 is about 7.02, shown as 7 mph.
    EXPECT_EQ(F::windSpeed(11.3, WindSpeedUnit::milesPerHour), "7 mph");
    EXPECT_EQ(F::windSpeed(kNaN, WindSpeedUnit::milesPerHour), "\u2014 mph");
    EXPECT_EQ(F::percent(0.4), "40%");
    // 0.005 is half a percent and rounds up to 1. An absent value and a NaN look different: two
    // hyphens for the first, a long dash for the second.
    EXPECT_EQ(F::percent(0.005), "1%");
    EXPECT_EQ(F::percent(std::nullopt), "--%");
    EXPECT_EQ(F::percent(kNaN), "\u2014%");
    EXPECT_EQ(F::confidenceText(0.82), "82% confidence");
}

TEST(WeatherFormatting, RelativeTimesInAbbreviatedUnits)
{
    const Date now = dateFromUnixSeconds(1'700'000'000);
    struct Case {
        double secondsAgo;
        const char* expected;
    };
    // Units are cut, not rounded: 299 seconds are 4 minutes and 59 seconds and read as 4 min. Days
    // give way to weeks by 14 days.
    const Case cases[] = {
        { 0, "Updated 0 sec. ago" },
        { -600, "Updated 0 sec. ago" }, // in the future: now
        { 30, "Updated 30 sec. ago" },
        { 299, "Updated 4 min. ago" },
        { 300, "Updated 5 min. ago" },
        { 3600, "Updated 1 hr. ago" },
        { 86400, "Updated 1 day ago" },
        { 3 * 86400, "Updated 3 days ago" },
        { 14 * 86400, "Updated 2 wk. ago" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(F::updatedText(now - Seconds(c.secondsAgo), now), c.expected) << c.secondsAgo;
}

TEST(WeatherFormatting, HourAndTimeFollowTheLocaleAndZone)
{
    const Date date = dateFromUnixSeconds(1'700'000'000 + 0); // 2023-11-14 22:13:20 UTC
    const QTimeZone utc(QByteArray("UTC"));
    // The hour label drops the minutes instead of rounding, so 22:13 reads 10:00 PM, while the
    // time keeps them.
    EXPECT_EQ(F::hourLabel(date, QLocale(QLocale::English, QLocale::UnitedStates), utc), "10:00 PM");
    EXPECT_EQ(F::time(date, QLocale(QLocale::English, QLocale::UnitedStates), utc), "10:13 PM");
    EXPECT_EQ(F::time(date, QLocale(QLocale::German, QLocale::Germany), utc), "22:13");
    // The "C" locale's short format carries seconds; the time shows hours and minutes only.
    ASSERT_TRUE(QLocale::c().timeFormat(QLocale::ShortFormat).contains(QLatin1String("ss")));
    EXPECT_EQ(F::time(date, QLocale::c(), utc), "22:13");
    // The hour must be cut in local time. Cutting 22:13 UTC to 22:00 first would give 03:30 in
    // this zone, which lies 5:30 ahead of UTC.
    EXPECT_EQ(
        F::hourLabel(date, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone(QByteArray("Asia/Kolkata"))),
        "3:00 AM"); // 03:43 local, a half-hour zone
}

TEST(WeatherFormatting, MenuBarTextAndSummaries)
{
    EXPECT_EQ(F::menuBarText(std::nullopt, settings()), "Weather --°");
    ConsensusForecast forecast;
    // A consensus without a current sample reads the same as no consensus at all.
    EXPECT_EQ(F::menuBarText(forecast, settings()), "Weather --°");
    forecast.current = WeatherSample { .temperatureC = 21.4, .condition = WeatherCondition::partlyCloudy };
    forecast.confidence = 0.82;
    EXPECT_EQ(F::menuBarText(forecast, settings()), "21°");
    EXPECT_EQ(F::menuBarText(forecast, settings(true, true)), "21° Partly Cloudy 82%");
    // Conversion comes before rounding: 21.4 gives 70.52 and so 71, where rounding to 21 first
    // would give 70.
    EXPECT_EQ(F::menuBarTemperature(forecast, TemperatureUnit::fahrenheit), "71°");
    EXPECT_EQ(F::menuBarTemperature(std::nullopt, TemperatureUnit::celsius), "--°");

    forecast.providerCount = 3;
    EXPECT_EQ(F::sourceSummary(forecast), "Live \u2022 3 forecast feeds \u2022 82% agreement");
    forecast.providerCount = 1;
    forecast.state = ConsensusState::partial;
    // The kind of confidence picks the last word: the default reads "agreement", a calibrated one
    // "confidence", with the same number.
    forecast.confidenceKind = ForecastConfidenceKind::calibrated;
    EXPECT_EQ(F::sourceSummary(forecast), "Partial \u2022 1 forecast feed \u2022 82% confidence");
    forecast.providerCount = 0;
    forecast.state = ConsensusState::stale;
    EXPECT_EQ(F::sourceSummary(forecast), "Stale \u2022 0 forecast feeds \u2022 82% confidence");
    // Without a live forecast the feed count and the percentage are left out, though both are
    // still set.
    forecast.state = ConsensusState::unavailable;
    EXPECT_EQ(F::sourceSummary(forecast), "No live forecast");
}

TEST(WeatherFormatting, MenuBarAgreementByContributorsAndSpread)
{
    // Fewer than two contributors read "1 source" whatever the range, even 20 degrees or no
    // contributor at all. From two on the spread decides: up to 2 is close, up to 5 mixed, and 5.1
    // differs. A NaN bound must end as "Differ", never as agreement; comparisons with NaN are
    // false, so the order of the checks matters.
    const struct {
        int contributors;
        double low, high;
        std::string_view word;
    } cases[] = {
        { 1, 10, 30, "1 source" },
        { 0, 10, 10, "1 source" },
        { 2, 10, 12, "Close" },
        { 3, 10, 15, "Mixed" },
        { 3, 10, 15.1, "Differ" },
        { 2, 10, kNaN, "Differ" },
    };
    for (const auto& c : cases) {
        const CombinedPoint point { .low = c.low, .high = c.high, .contributors = c.contributors };
        EXPECT_EQ(F::menuBarAgreement(point), c.word) << c.contributors << " " << c.low << "..." << c.high;
    }
}

} // namespace
} // namespace tallyvane
