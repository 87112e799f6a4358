/*
 * Tests how a stored consensus forecast is projected onto a later moment: which sample stands for
 * a given time, what remains of the forecast, and when to refresh, reload or show a new entry.
 * Forecasts are synthetic hourly runs, and the current time and calendar are passed in, so results
 * do not depend on the clock or the zone of the machine. The later cases build on the sample rule
 * checked first, since the projected current conditions come from the sample standing for that
 * moment.
 */
#include <gtest/gtest.h>

#include "WeatherCore/WeatherTimelineProjection.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
namespace projection = tallyvane::WeatherTimelineProjection;

namespace {
// Only the refresh interval varies between cases; the other settings are fixed. The default of 30
// minutes applies wherever a case does not name one.
WeatherSettings settings(long long minutes = 30)
{
    return WeatherSettings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, std::nullopt, false, false, 12,
        16, minutes, defaultEnabledProviders(), 3, true, false, true, false);
}

WeatherSample sample(Date at, double temperature = 10)
{
    WeatherSample s;
    s.date = at;
    s.temperatureC = temperature;
    return s;
}

// Reduces the result to the sample's date, which identifies the chosen sample and keeps "no
// sample" distinct.
std::optional<Date> sampleDate(const std::vector<WeatherSample>& samples, Date t)
{
    const auto s = projection::sampleAt(samples, t);
    return s ? std::optional(s->date) : std::nullopt;
}

// Hourly samples from `first`, `count` of them, with the first as the current one.
ConsensusForecast hourlyForecast(Date first, int count, Date generatedAt)
{
    ConsensusForecast f;
    // The location gets a new random id, so two forecasts built with the same arguments are not
    // equal.
    f.location = WeatherLocation::make("Zurich", 47.37, 8.54, generatedAt);
    f.generatedAt = generatedAt;
    for (int i = 0; i < count; ++i)
        f.hourly.push_back(sample(first + Seconds(3600.0 * i), 10 + i));
    // With a count of 0 the forecast has neither hours nor a current sample.
    if (!f.hourly.empty())
        f.current = f.hourly.front();
    return f;
}

const Calendar kUTC = Calendar::utc();
} // namespace

TEST(TimelineSampleAt, HourlySamplesHandOverOneSecondEarlyAndTheLastHolds2700Seconds)
{
    const std::vector samples { sample(utc(2026, 1, 5, 10)), sample(utc(2026, 1, 5, 11)) };
    EXPECT_EQ(sampleDate(samples, utc(2026, 1, 5, 10, 59, 58)), utc(2026, 1, 5, 10));
    // A sample takes over one second before its own time, so 10:59:59 already belongs to 11:00.
    EXPECT_EQ(sampleDate(samples, utc(2026, 1, 5, 10, 59, 59)), utc(2026, 1, 5, 11));
    // The last sample has no successor to end it. It holds for 2700 seconds inclusive: 11:45:00 is
    // covered and 11:45:01 is not.
    EXPECT_EQ(sampleDate(samples, utc(2026, 1, 5, 11, 45, 0)), utc(2026, 1, 5, 11));
    EXPECT_EQ(sampleDate(samples, utc(2026, 1, 5, 11, 45, 1)), std::nullopt);
    EXPECT_EQ(sampleDate(samples, utc(2026, 1, 5, 9, 59, 58)), std::nullopt);
    // The input need not be sorted by date.
    const std::vector unsorted { samples[1], samples[0] };
    EXPECT_EQ(sampleDate(unsorted, utc(2026, 1, 5, 10, 30)), utc(2026, 1, 5, 10));
}

TEST(TimelineSampleAt, LongGapsLeaveTimeUncoveredAndShortGapsHold900Seconds)
{
    const std::vector wide { sample(utc(2026, 1, 5, 10)), sample(utc(2026, 1, 5, 16)) };
    // With six hours to the next sample, the 10:00 one stands for just under 90 minutes. From
    // 11:30:00 until one second before 16:00 there is no sample, so old values are not stretched
    // across the gap.
    EXPECT_EQ(sampleDate(wide, utc(2026, 1, 5, 11, 29, 59)), utc(2026, 1, 5, 10));
    EXPECT_EQ(sampleDate(wide, utc(2026, 1, 5, 11, 30, 0)), std::nullopt);
    EXPECT_EQ(sampleDate(wide, utc(2026, 1, 5, 15, 59, 58)), std::nullopt);
    EXPECT_EQ(sampleDate(wide, utc(2026, 1, 5, 15, 59, 59)), utc(2026, 1, 5, 16));

    const std::vector close { sample(utc(2026, 1, 5, 10)), sample(utc(2026, 1, 5, 10, 10)) };
    // The last sample, at 10:10, holds through 10:55:00. That is again 2700 seconds, although the
    // samples are only ten minutes apart.
    EXPECT_EQ(sampleDate(close, utc(2026, 1, 5, 10, 55, 0)), utc(2026, 1, 5, 10, 10));
    EXPECT_EQ(sampleDate(close, utc(2026, 1, 5, 10, 55, 1)), std::nullopt);
}

TEST(Timeline, FreshForecastKeepsItsCurrentAndDropsPastHoursAndDays)
{
    const Date now = utc(2026, 1, 5, 14, 20);
    // Generated ten minutes before now, so the forecast is fresh under a 30-minute interval. Its
    // hours run from 12:00 to 17:00.
    auto forecast = hourlyForecast(utc(2026, 1, 5, 12), 6, now - Seconds(600));
    DailyForecast yesterday;
    yesterday.date = utc(2026, 1, 4);
    DailyForecast today;
    today.date = utc(2026, 1, 5);
    forecast.daily = { yesterday, today };
    forecast.state = ConsensusState::partial;
    const auto result = projection::timeline(forecast, now, settings(), kUTC);
    ASSERT_TRUE(result);
    // The current sample dates from 12:00, yet a fresh forecast keeps it and does not swap in the
    // 14:00 hour.
    EXPECT_EQ(result->current, forecast.current);
    ASSERT_FALSE(result->hourly.empty());
    // The hour in progress is kept: at 14:20 the list starts at 14:00 and holds 14:00 to 17:00,
    // four samples.
    EXPECT_EQ(result->hourly.front().date, utc(2026, 1, 5, 14));
    EXPECT_EQ(result->hourly.size(), 4u);
    ASSERT_EQ(result->daily.size(), 1u);
    EXPECT_EQ(result->daily.front().date, utc(2026, 1, 5));
    EXPECT_EQ(result->state, ConsensusState::partial);
}

TEST(Timeline, StaleForecastWithOnlyPastHoursBecomesAStaleShell)
{
    const Date now = utc(2026, 1, 5, 14, 20);
    auto forecast = hourlyForecast(utc(2026, 1, 5, 9), 3, utc(2026, 1, 5, 9)); // last sample 11:00
    DailyForecast today;
    today.date = utc(2026, 1, 5);
    forecast.daily = { today };
    forecast.alerts = { WeatherAlert {} };
    const auto result = projection::timeline(forecast, now, settings(), kUTC);
    ASSERT_TRUE(result);
    // At 14:20 the 11:00 sample has long run out, so there is no current value and no hours.
    // Today's daily entry is enough to keep a result, but the alerts are dropped and the state
    // becomes stale.
    EXPECT_FALSE(result->current);
    EXPECT_TRUE(result->hourly.empty());
    EXPECT_EQ(result->daily.size(), 1u);
    EXPECT_TRUE(result->alerts.empty());
    EXPECT_EQ(result->state, ConsensusState::stale);

    // Without any content there is nothing to project, so the answer is no forecast rather than an
    // empty stale one.
    ConsensusForecast empty;
    EXPECT_FALSE(projection::timeline(empty, now, settings(), kUTC));
    EXPECT_FALSE(projection::timeline(std::nullopt, now, settings(), kUTC));
}

TEST(Timeline, StaleForecastTakesTheSampleStandingForNow)
{
    const Date now = utc(2026, 1, 5, 14, 20);
    auto forecast = hourlyForecast(utc(2026, 1, 5, 9), 10, utc(2026, 1, 5, 9));
    const auto projected = projection::forecastAt(forecast, now, settings());
    ASSERT_TRUE(projected);
    // The forecast is over five hours old, so its 09:00 current is replaced by the 14:00 hour,
    // which covers 14:20.
    EXPECT_EQ(projected->current->date, utc(2026, 1, 5, 14));
    EXPECT_TRUE(projection::needsReload(forecast, settings(), now));
    // Ten minutes after generation the same forecast needs no reload.
    EXPECT_FALSE(projection::needsReload(forecast, settings(), utc(2026, 1, 5, 9, 10)));
    EXPECT_TRUE(projection::needsReload(std::nullopt, settings(), now));
}

TEST(Timeline, ReloadDates)
{
    const Date now = utc(2026, 1, 5, 14, 0);
    const auto generated = now - Seconds(60);
    const auto longRange = hourlyForecast(now, 11, generated); // ten hours ahead
    // With hours of data ahead the interval decides, but not below one hour: 120 minutes gives
    // 7200 s, and 30 minutes is raised to 3600 s.
    EXPECT_EQ(projection::reloadDate(longRange, settings(120), now), now + Seconds(7'200));
    EXPECT_EQ(projection::reloadDate(longRange, settings(30), now), now + Seconds(3'600));

    auto endingSoon = hourlyForecast(now - Seconds(600), 1, generated);
    // The only sample is from 13:50. The reload falls at 14:20, half an hour after it, because the
    // data runs out well before the two-hour interval does.
    EXPECT_EQ(projection::reloadDate(endingSoon, settings(120), now), now + Seconds(1'200));
    auto ended = hourlyForecast(now - Seconds(1'200), 1, generated);
    // Half an hour after the 13:40 sample would be 14:10, only 600 s ahead, so the minimum wait of
    // 900 s applies.
    EXPECT_EQ(projection::reloadDate(ended, settings(120), now), now + Seconds(900));

    EXPECT_EQ(projection::reloadDate(std::nullopt, settings(120), now), now + Seconds(1'800));
    EXPECT_EQ(projection::reloadAfter(true, settings(120), now), now + Seconds(7'200));
    EXPECT_EQ(projection::reloadAfter(true, settings(30), now), now + Seconds(3'600));
    // After a failed load the wait is one hour, even when the interval is two.
    EXPECT_EQ(projection::reloadAfter(false, settings(120), now), now + Seconds(3'600));
}

TEST(Timeline, NextRefreshIsTheEndOfTheDueMinute)
{
    auto forecast = hourlyForecast(utc(2026, 1, 5, 9), 2, utc(2026, 1, 5, 9, 0, 30));
    // 09:00:30 plus 30 minutes is 09:30:30, and the end of that minute is 09:31:00.
    EXPECT_EQ(projection::nextRefreshDate(forecast, settings(30), kUTC), utc(2026, 1, 5, 9, 31));
    // Without a current sample no refresh is announced, although the hours are still there.
    forecast.current.reset();
    EXPECT_EQ(projection::nextRefreshDate(forecast, settings(30), kUTC), std::nullopt);
    // A zone half an hour off UTC still ends minutes on whole minutes.
    const auto kolkata = Calendar::named("Asia/Kolkata");
    ASSERT_TRUE(kolkata);
    forecast.current = forecast.hourly.front();
    EXPECT_EQ(projection::nextRefreshDate(forecast, settings(30), *kolkata), utc(2026, 1, 5, 9, 31));
}

TEST(Timeline, EntryDatesAreSortedMergedAndBounded)
{
    // The half second makes now differ from a whole minute, which exercises the merging of nearby
    // dates.
    const Date now = utc(2026, 1, 5, 14, 0, 0.5);
    EXPECT_EQ(projection::entryDates(ConsensusForecast {}, settings(), now, 48, kUTC), std::vector { now });

    auto forecast = hourlyForecast(utc(2026, 1, 5, 14), 3, utc(2026, 1, 5, 13, 50));
    DailyForecast today;
    today.date = utc(2026, 1, 5);
    // Sunset at 16:30 lies beyond the one-hour horizon and so must not appear among the dates.
    today.sunset = utc(2026, 1, 5, 16, 30);
    forecast.daily = { today };
    const auto dates = projection::entryDates(forecast, settings(), now, 1, kUTC);
    // now; 15:00 (16:00 lies past the one-hour horizon); the refresh due at 14:20:00, which ends
    // its minute at 14:21; 15:00 + 2701 s;
    // now + 3600 s merges with 15:00 (within a second).
    const std::vector expected { now, utc(2026, 1, 5, 14, 21), utc(2026, 1, 5, 15), utc(2026, 1, 5, 15, 45, 1) };
    EXPECT_EQ(dates, expected);
}
