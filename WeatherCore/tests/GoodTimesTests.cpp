/*
 * Drives WeatherInsights::goodTimes with small hourly series and checks which windows it returns
 * and at what penalty. The helpers build hours that pass every rule and differ only in
 * temperature, so one changed field decides each outcome. Each call passes the points, the current
 * time, the window length in hours, the criteria, a daylight test, the maximum number of windows
 * and the horizon. The tests go from the limits for a single hour, through the penalty and the
 * joining of hours into windows, to the choice among overlapping windows and the daylight rule.
 */
#include <gtest/gtest.h>

#include "WeatherCore/GoodTimes.h"
#include "WeatherCore/SolarCycle.h"
#include "WeatherCore/tests/ForecastFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using WeatherInsights::Criteria;

namespace {

// A time in UTC on 1 May 2026. The Berlin sunset below is taken for the same day, so the expected
// times do not depend on the machine's zone.
Date hour(int h, int minute = 0)
{
    return utc(2026, 5, 1, h, minute);
}

const auto kAlwaysDay = [](Date) { return true; };

// A pleasant hour: 22 °C, calm, dry, UV 2. Its penalty is 0 + 0.2 x 5 + 0.1 x 10 + 0.15 x 2 = 2.3.
CombinedPoint pleasant(Date time, double temperature = 22)
{
    // The fields the rules read are set here and not left to the fixture's defaults, because the
    // expected penalties rely on these exact numbers. Gust and rain amount have no share in the
    // penalty; they matter only to the limits.
    auto p = fixtures::combined(time, temperature);
    p.windKph = 5;
    p.rainChance = 10;
    p.rainMm = 0;
    p.gustKph = 10;
    p.clearSkyUV = 2;
    return p;
}

std::vector<CombinedPoint> pleasantHours(int first, const std::vector<double>& temperatures)
{
    std::vector<CombinedPoint> series;
    // The hours follow each other without a gap, and only the temperature varies. From 22 °C
    // upward each degree adds 1 to the penalty: 22 gives 2.3, 24 gives 4.3 and 25 gives 5.3.
    for (std::size_t i = 0; i < temperatures.size(); ++i)
        series.push_back(pleasant(hour(first + int(i)), temperatures[i]));
    return series;
}

std::vector<Date> starts(const std::vector<WeatherInsights::Window>& windows)
{
    std::vector<Date> result;
    for (const auto& w : windows)
        result.push_back(w.start());
    return result;
}

// The first flag asks for daylight and the last for low UV, which stays off here, so UV cannot
// decide a case that uses these criteria.
const Criteria kAll { true, true, true, true, false };

} // namespace

TEST(GoodTimes, ThresholdsOfEveryRule)
{
    const struct {
        const char* name;
        void (*change)(CombinedPoint&);
        bool passes;
    } cases[] = {
        { "18 degrees", [](CombinedPoint& p) { p.temperature = 18; }, true },
        { "26 degrees", [](CombinedPoint& p) { p.temperature = 26; }, true },
        { "17.9 degrees", [](CombinedPoint& p) { p.temperature = 17.9; }, false },
        { "26.1 degrees", [](CombinedPoint& p) { p.temperature = 26.1; }, false },
        { "rain chance 20", [](CombinedPoint& p) { p.rainChance = 20; }, true },
        { "rain chance 21", [](CombinedPoint& p) { p.rainChance = 21; }, false },
        { "no rain chance", [](CombinedPoint& p) { p.rainChance.reset(); }, false },
        { "rain 0.2 mm", [](CombinedPoint& p) { p.rainMm = 0.2; }, false },
        { "no rain amount", [](CombinedPoint& p) { p.rainMm.reset(); }, true },
        { "wind 20", [](CombinedPoint& p) { p.windKph = 20; }, true },
        { "wind 21", [](CombinedPoint& p) { p.windKph = 21; }, false },
        { "no wind", [](CombinedPoint& p) { p.windKph.reset(); }, false },
        { "gust 32", [](CombinedPoint& p) { p.gustKph = 32; }, true },
        { "gust 33", [](CombinedPoint& p) { p.gustKph = 33; }, false },
        { "no gust", [](CombinedPoint& p) { p.gustKph.reset(); }, true },
    };
    // Each case starts from a fresh pleasant hour that passes, so the single change decides the
    // result. The limits themselves pass. A missing wind or rain chance fails its rule, while a
    // missing gust or rain amount does not.
    for (const auto& c : cases) {
        auto p = pleasant(hour(10));
        c.change(p);
        const auto windows = WeatherInsights::goodTimes({ p }, hour(10), 1, kAll, kAlwaysDay, 5, 72);
        EXPECT_EQ(windows.size(), c.passes ? 1u : 0u) << c.name;
    }
    // A rule that is off asks nothing.
    auto windy = pleasant(hour(10));
    // These three values would each fail under kAll, as the table above shows; with empty criteria
    // the hour still forms a window.
    windy.windKph.reset();
    windy.rainChance.reset();
    windy.temperature = 35;
    EXPECT_EQ(WeatherInsights::goodTimes({ windy }, hour(10), 1, Criteria {}, kAlwaysDay, 5, 72).size(), 1u);
    auto sunny = pleasant(hour(10));
    sunny.clearSkyUV = 5;
    const Criteria lowUV { false, false, false, false, true };
    EXPECT_EQ(WeatherInsights::goodTimes({ sunny }, hour(10), 1, lowUV, kAlwaysDay, 5, 72).size(), 1u);
    sunny.clearSkyUV = 5.5;
    EXPECT_TRUE(WeatherInsights::goodTimes({ sunny }, hour(10), 1, lowUV, kAlwaysDay, 5, 72).empty());
    // An unknown UV in daylight fails the low UV rule instead of passing for lack of data.
    sunny.clearSkyUV.reset();
    EXPECT_TRUE(WeatherInsights::goodTimes({ sunny }, hour(10), 1, lowUV, kAlwaysDay, 5, 72).empty());
}

TEST(GoodTimes, Penalty)
{
    // Penalty of the one-hour window made from p alone. The daylight answer is fixed by the caller
    // because it decides what a missing UV costs. The criteria must let p pass, or at(0) throws
    // for want of a window.
    const auto penaltyOf = [](CombinedPoint p, const Criteria& criteria, bool day) {
        const auto windows = WeatherInsights::goodTimes(
            { p }, p.time, 1, criteria, [day](Date) { return day; }, 1, 72);
        return windows.at(0).penalty;
    };
    const auto p = pleasant(hour(10), 25);
    EXPECT_NEAR(penaltyOf(p, Criteria {}, true), 3 + 1 + 1 + 0.3, 1e-9);
    // A missing wind or rain chance costs a flat 3, more than the 1 that each costs in p, so an
    // hour with unknown values does not rank above a known calm one. A missing UV by day costs
    // 0.15 x 8 = 1.2.
    auto bare = p;
    bare.windKph.reset();
    bare.rainChance.reset();
    bare.clearSkyUV.reset();
    EXPECT_NEAR(penaltyOf(bare, Criteria {}, true), 3 + 3 + 3 + 1.2, 1e-9); // daylight counts as UV 8
    EXPECT_NEAR(penaltyOf(bare, Criteria {}, false), 3 + 3 + 3, 1e-9); // night as UV 0
    // Five flags written out as false must give the same 10.2 as the empty criteria above.
    EXPECT_NEAR(penaltyOf(bare, Criteria { false, false, false, false, false }, true), 10.2, 1e-9);
    auto uv = p;
    // With the low UV rule on, UV is a condition and no longer a cost: 3 + 1 + 1 = 5, without the
    // 0.15 x 4 = 0.6 it would otherwise add.
    uv.clearSkyUV = 4;
    EXPECT_NEAR(penaltyOf(uv, Criteria { false, false, false, false, true }, true), 5, 1e-9); // UV not counted
    // The window's penalty is the mean of its hours.
    const auto windows
        = WeatherInsights::goodTimes(pleasantHours(10, { 22, 24 }), hour(10), 2, Criteria {}, kAlwaysDay, 1, 72);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NEAR(windows[0].penalty, 2.3 + 1, 1e-9);
}

TEST(GoodTimes, CandidatesAndContiguity)
{
    // The hour that began up to 30 minutes ago still counts.
    const auto series = pleasantHours(10, { 22, 22, 22 });
    // At 10:25 the 10:00 hour is 25 minutes old and still counts. At 10:31 it is dropped, which
    // leaves two hours for a window of three and so no result.
    EXPECT_EQ(
        starts(WeatherInsights::goodTimes(series, hour(10, 25), 3, kAll, kAlwaysDay, 5, 72)), std::vector { hour(10) });
    EXPECT_TRUE(WeatherInsights::goodTimes(series, hour(10, 31), 3, kAll, kAlwaysDay, 5, 72).empty());
    // A length beyond the series, a length of zero and a maximum of zero each give an empty
    // result, not an error.
    EXPECT_TRUE(WeatherInsights::goodTimes(series, hour(10), 4, kAll, kAlwaysDay, 5, 72).empty());
    EXPECT_TRUE(WeatherInsights::goodTimes(series, hour(10), 0, kAll, kAlwaysDay, 5, 72).empty());
    EXPECT_TRUE(WeatherInsights::goodTimes(series, hour(10), 1, kAll, kAlwaysDay, 0, 72).empty());
    // The horizon cuts the candidates.
    EXPECT_TRUE(WeatherInsights::goodTimes(series, hour(10), 3, kAll, kAlwaysDay, 5, 1).empty());

    // A missing hour: no window spans the gap. A point a minute late still continues the window.
    auto gap = pleasantHours(10, { 22, 22, 22 });
    // The points are now at 10, 11 and 13: three in number, but not three hours in a row.
    gap[2].time = hour(13);
    EXPECT_TRUE(WeatherInsights::goodTimes(gap, hour(10), 3, kAll, kAlwaysDay, 5, 72).empty());
    auto late = pleasantHours(10, { 22, 22 });
    late[1].time = hour(11, 1);
    EXPECT_EQ(WeatherInsights::goodTimes(late, hour(10), 2, kAll, kAlwaysDay, 5, 72).size(), 1u);
    // Starts 61 minutes apart are still joined; one second more breaks the window.
    late[1].time = hour(11, 1) + Seconds(1);
    EXPECT_TRUE(WeatherInsights::goodTimes(late, hour(10), 2, kAll, kAlwaysDay, 5, 72).empty());
}

TEST(GoodTimes, SelectionPrefersLowPenaltyWithoutOverlap)
{
    // 10-12 is better than 11-13, which starts later but overlaps; 12-14 only touches 10-12.
    const auto series = pleasantHours(10, { 22, 22, 25, 23 });
    const auto windows = WeatherInsights::goodTimes(series, hour(10), 2, kAll, kAlwaysDay, 5, 72);
    EXPECT_EQ(starts(windows), (std::vector { hour(10), hour(12) }));
    // A better window later in the day is chosen over an earlier one that overlaps it.
    const auto later = pleasantHours(10, { 25, 22, 22 });
    EXPECT_EQ(
        starts(WeatherInsights::goodTimes(later, hour(10), 2, kAll, kAlwaysDay, 5, 72)), std::vector { hour(11) });
    // The maximum keeps the best ones, returned in time order.
    const auto many = pleasantHours(10, { 24, 25, 22, 23 });
    EXPECT_EQ(starts(WeatherInsights::goodTimes(many, hour(10), 1, kAll, kAlwaysDay, 2, 72)),
        (std::vector { hour(12), hour(13) }));
}

TEST(GoodTimes, DaylightIsJudgedAtTheMiddleOfTheHour)
{
    // Berlin on 1 May 2026.
    const double lat = 52.52;
    const double lon = 13.405;
    const auto sunset = SolarCycle::sunriseSunset(hour(12), Calendar::utc(), lat, lon).sunset;
    // The sunset is optional and is dereferenced below, so the test has to stop here if there is
    // none.
    ASSERT_TRUE(sunset);
    // An hour starting 20 minutes before sunset: up at its start, down at its middle.
    const Date start = *sunset - Seconds(20 * 60);
    // Shows that the start itself is in daylight, so the empty result below can only come from
    // judging a later moment: the middle, 10 minutes after sunset.
    ASSERT_TRUE(SolarCycle::isDaylight(start, lat, lon));
    const auto inBerlin = [&](Date d) { return SolarCycle::isDaylight(d, lat, lon); };
    const Criteria onlyDaylight { true, false, false, false, false };
    EXPECT_TRUE(WeatherInsights::goodTimes({ pleasant(start) }, start, 1, onlyDaylight, inBerlin, 5, 72).empty());
    // The middle of this hour falls 10 minutes before sunset, so it passes although its second
    // half reaches past sunset.
    const Date earlier = *sunset - Seconds(40 * 60);
    EXPECT_EQ(WeatherInsights::goodTimes({ pleasant(earlier) }, earlier, 1, onlyDaylight, inBerlin, 5, 72).size(), 1u);
    // Without a test every hour is daylight.
    EXPECT_EQ(WeatherInsights::goodTimes({ pleasant(start) }, start, 1, onlyDaylight, nullptr, 5, 72).size(), 1u);
}
