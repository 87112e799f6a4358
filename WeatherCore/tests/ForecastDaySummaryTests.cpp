/*
 * Checks how hourly consensus points are grouped into calendar days and how one day is condensed
 * into a range, an hour count, a peak rain chance and a representative hour. days() is tested with
 * zones whose midnight differs from UTC's, and summarize() directly with hours the test has
 * picked.
 */
#include <gtest/gtest.h>

#include "WeatherCore/ForecastDaySummary.h"
#include "WeatherCore/tests/ForecastFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

namespace {

const Calendar kBerlinCalendar = *Calendar::named("Europe/Berlin");

// Takes the series by value, so the caller's points stay unchanged for the next case. Points
// beyond the end of the list keep the chance they had.
std::vector<CombinedPoint> withRain(
    std::vector<CombinedPoint> series, const std::vector<std::optional<double>>& chances)
{
    for (std::size_t i = 0; i < series.size() && i < chances.size(); ++i)
        series[i].rainChance = chances[i];
    return series;
}

} // namespace

TEST(ForecastDaySummary, EmptySeriesHasNoDays)
{
    EXPECT_TRUE(ForecastDaySummary::days({}, kBerlinCalendar).empty());
    // A day without points gives no summary at all, rather than one with zero hours.
    EXPECT_FALSE(ForecastDaySummary::summarize(utc(2026, 5, 1), {}));
}

TEST(ForecastDaySummary, SplitsAtLocalMidnight)
{
    // 20:00Z to 23:00Z on 1 May is 22:00 to 01:00 in Berlin (UTC+2): two local days.
    const auto series = fixtures::hourly(utc(2026, 5, 1, 20), { 14, 12, 9, 11 });
    const auto days = ForecastDaySummary::days(series, kBerlinCalendar);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].date, kBerlinCalendar.instant(2026, 5, 1));
    EXPECT_EQ(days[0].availableHours, 2);
    EXPECT_EQ(days[0].low, 12);
    EXPECT_EQ(days[0].high, 14);
    EXPECT_EQ(days[1].date, kBerlinCalendar.instant(2026, 5, 2));
    EXPECT_EQ(days[1].low, 9);
    EXPECT_EQ(days[1].high, 11);
    // The same hours in UTC all fall on one day.
    EXPECT_EQ(ForecastDaySummary::days(series, Calendar::utc()).size(), 1u);
}

TEST(ForecastDaySummary, HalfHourZoneHoldsHalfPastHours)
{
    // Whole UTC hours are half past in Kolkata (UTC+5:30): local 1 May runs 18:30Z (30 Apr) to 17:30Z.
    const auto kolkata = *Calendar::named("Asia/Kolkata");
    // 25 points run from 18:00Z on 30 April to 18:00Z on 1 May. The first falls on 30 April in
    // Kolkata and the other 24 fill 1 May.
    const auto series = fixtures::hourly(utc(2026, 4, 30, 18), std::vector<double>(25, 20.0));
    const auto days = ForecastDaySummary::days(series, kolkata);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].availableHours, 1); // 18:00Z is 23:30 on 30 April
    EXPECT_EQ(days[1].date, kolkata.instant(2026, 5, 1));
    EXPECT_EQ(days[1].availableHours, 24); // 00:30 ... 23:30
    // None of these points has a rain chance, so the day's first hour represents it: 19:00Z, which
    // is 00:30 local.
    EXPECT_EQ(days[1].representative.time, utc(2026, 4, 30, 19));
}

TEST(ForecastDaySummary, RepresentativeAndPeakRainChance)
{
    const Date start = utc(2026, 5, 1, 6);
    const auto series = fixtures::hourly(start, { 10, 11, 12, 13 });
    // representative is an index into series. An empty chance means unknown, which differs from a
    // forecast of 0.
    const struct {
        const char* name;
        std::vector<std::optional<double>> chances;
        std::optional<double> peak;
        int representative;
    } cases[] = {
        { "no chances: first point", { {}, {}, {}, {} }, std::nullopt, 0 },
        { "greatest chance", { 10, 40, {}, 30 }, 40, 1 },
        { "earlier of equal chances", { 10, 40, 40, {} }, 40, 1 },
        { "zero beats absent", { {}, 0, {}, {} }, 0, 1 },
    };
    for (const auto& c : cases) {
        const auto summary = ForecastDaySummary::summarize(start, withRain(series, c.chances));
        ASSERT_TRUE(summary) << c.name;
        EXPECT_EQ(summary->peakHourlyRainChance, c.peak) << c.name;
        // The time identifies the chosen point, since the hours in the series are distinct.
        EXPECT_EQ(summary->representative.time, series[std::size_t(c.representative)].time) << c.name;
    }
}

TEST(ForecastDaySummary, LowAndHighComeFromTheBlendedTemperature)
{
    auto series = fixtures::hourly(utc(2026, 5, 1, 6), { 10, 15, 12 });
    series[1].low = -40; // the sources' spread is not the day's range
    series[1].high = 40;
    // Four points now cover three distinct hours, so availableHours must be 3.
    series.push_back(series[2]); // a repeated hour counts once
    const auto summary = ForecastDaySummary::summarize(utc(2026, 5, 1), series);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->low, 10);
    EXPECT_EQ(summary->high, 15);
    EXPECT_EQ(summary->availableHours, 3);
}
