/*
 * Checks the figures derived from weather series: the upcoming window, coverage and extremes, rain
 * and wind outlooks, the strong-UV run and the spread between sources. Cases build hourly points
 * on one fixed day, overlay optional fields by position, and compare the result with values worked
 * out by hand. No state is shared between cases. Much of what is pinned down concerns missing
 * values, ties and the exact edges of time windows.
 */
#include <gtest/gtest.h>

#include "WeatherCore/WeatherInsights.h"
#include "WeatherCore/tests/ForecastFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using fixtures::hourly;

namespace {

// Times within one case share 1 May 2026 in UTC, so expectations can be read as clock times.
Date hour(int h, int minute = 0)
{
    return utc(2026, 5, 1, h, minute);
}

// Writes values into the chosen member by index and returns the changed series. The series is
// taken by value, so a base series can be reused with different fields.
template <class Field>
std::vector<CombinedPoint> withField(
    std::vector<CombinedPoint> series, Field field, const std::vector<std::optional<double>>& values)
{
    // The shorter of the two lists sets the limit, so surplus points keep what they had. An empty
    // optional is still assigned and leaves that point without a value.
    for (std::size_t i = 0; i < series.size() && i < values.size(); ++i)
        series[i].*field = values[i];
    return series;
}

} // namespace

TEST(WeatherInsights, UpcomingWindow)
{
    const Date now = hour(12);
    // The temperatures 1 to 4 act as labels that show which points survived the filter.
    const std::vector<CombinedPoint> series { fixtures::combined(hour(11), 1), fixtures::combined(hour(11, 1), 2),
        fixtures::combined(hour(15), 3), fixtures::combined(hour(15, 1), 4) };
    const auto kept = WeatherInsights::upcoming(series, now, 3);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].temperature, 2); // 59 minutes before now; exactly 60 minutes is out
    EXPECT_EQ(kept[1].temperature, 3); // exactly now + 3 h is in
}

TEST(WeatherInsights, CoverageRangeAndPeaks)
{
    // A point stands for the hour it starts, so a single point at 09:00 covers 09:00 to 10:00, and
    // its one temperature is both ends of the range.
    const auto single = hourly(hour(9), { 7 });
    EXPECT_EQ(WeatherInsights::coverageStart(single), hour(9));
    EXPECT_EQ(WeatherInsights::coverageEnd(single), hour(10));
    EXPECT_EQ(WeatherInsights::temperatureRange(single), (WeatherInsights::TemperatureRange { 7, 7 }));
    EXPECT_FALSE(WeatherInsights::coverageStart({}));
    EXPECT_FALSE(WeatherInsights::coverageEnd({}));
    EXPECT_FALSE(WeatherInsights::temperatureRange({}));
    EXPECT_EQ(WeatherInsights::temperatureRange(hourly(hour(0), { 4, -2, 9 })),
        (WeatherInsights::TemperatureRange { -2, 9 }));

    // Missing values are treated differently by field. One gap in rain chance or UV withholds the
    // peak altogether, while wind takes the highest of the values present: 5, none, 8 gives 8.
    const auto base = hourly(hour(9), { 10, 11, 12 });
    EXPECT_EQ(
        WeatherInsights::peakRainChance(withField(base, &CombinedPoint::rainChance, { 10, {}, 30 })), std::nullopt);
    EXPECT_EQ(WeatherInsights::peakRainChance(withField(base, &CombinedPoint::rainChance, { 10, 50, 30 })), 50);
    EXPECT_EQ(WeatherInsights::peakWind(withField(base, &CombinedPoint::windKph, { 5, {}, 8 })), 8);
    EXPECT_EQ(WeatherInsights::peakWind(base), std::nullopt);
    EXPECT_EQ(WeatherInsights::peakUV(withField(base, &CombinedPoint::clearSkyUV, { 1, 6, {} })), std::nullopt);
    EXPECT_EQ(WeatherInsights::peakUV(withField(base, &CombinedPoint::clearSkyUV, { 1, 6, 2 })), 6);
    EXPECT_EQ(WeatherInsights::peakUV({}), std::nullopt);
}

TEST(WeatherInsights, RainOutlook)
{
    // The fourth hour has an amount but no chance. It still adds its 9 mm, so the total is 0.5 +
    // 1.25 + 9 = 10.75, while the hours with a chance stay at 3.
    auto series = withField(hourly(hour(10), { 10, 11, 12, 13 }), &CombinedPoint::rainChance, { 40, 40, 0, {} });
    series = withField(series, &CombinedPoint::rainMm, { 0.5, {}, 1.25, 9 });
    series.push_back(fixtures::combined(hour(20), 10)); // beyond the horizon
    series.back().rainChance = 90;
    const auto outlook = WeatherInsights::rainOutlook(series, hour(10), 4);
    ASSERT_TRUE(outlook.wettest);
    EXPECT_EQ(outlook.wettest->time, hour(10)); // the earlier of the equal chances
    EXPECT_EQ(outlook.hoursWithChance, 3); // a chance of 0 counts
    EXPECT_DOUBLE_EQ(outlook.totalMm, 10.75);
    // Points without rain fields give the same result as a default outlook, not an outlook with a
    // wettest hour of zero.
    const auto dry = WeatherInsights::rainOutlook(hourly(hour(10), { 1, 2 }), hour(10), 4);
    EXPECT_EQ(dry, WeatherInsights::RainOutlook {});
}

TEST(WeatherInsights, WindOutlook)
{
    // Wind and gust have gaps at different hours, which shows that they are evaluated
    // independently: 30 km/h counts although that hour has no gust.
    auto series = withField(hourly(hour(10), { 1, 2, 3, 4 }), &CombinedPoint::windKph, { 12, {}, 4, 30 });
    series = withField(series, &CombinedPoint::gustKph, { 40, 55, 55, {} });
    const auto outlook = WeatherInsights::windOutlook(series, hour(10), 72);
    EXPECT_EQ(outlook.lowestWind, 4);
    EXPECT_EQ(outlook.highestWind, 30);
    ASSERT_TRUE(outlook.gustiest);
    // Gusts of 55 occur at 11:00 and 12:00, and the earlier one wins the tie.
    EXPECT_EQ(outlook.gustiest->time, hour(11));
    // This is the time of the last point with a gust, 12:00 itself, without the extra hour that
    // coverageEnd adds.
    EXPECT_EQ(outlook.gustCoverageEnd, hour(12));
    EXPECT_EQ(WeatherInsights::windOutlook(hourly(hour(10), { 1 }), hour(10), 72), WeatherInsights::WindOutlook {});
}

TEST(WeatherInsights, UVRun)
{
    const auto uv = [](std::vector<CombinedPoint> series, const std::vector<std::optional<double>>& values) {
        return withField(std::move(series), &CombinedPoint::clearSkyUV, values);
    };
    // With a threshold of 8 the values 8, 9, 8 at 11:00 to 13:00 form the run. The threshold is
    // inclusive, and the end is one hour after the last point, so 14:00.
    const auto run = WeatherInsights::uvRun(uv(hourly(hour(10), { 0, 0, 0, 0, 0 }), { 3, 8, 9, 8, 2 }), hour(10), 8);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->start, hour(11));
    EXPECT_EQ(run->end, hour(14));
    EXPECT_EQ(run->peak.time, hour(12));

    // Without the 12:00 point the run stops at 11:00's hour.
    auto gap = uv(hourly(hour(11), { 0, 0, 0 }), { 8, 9, 8 });
    // The points now lie at 11:00, 13:00 and 14:00. All reach the threshold, so the time gap alone
    // must end the run.
    gap[1].time = hour(13);
    gap[2].time = hour(14);
    const auto shortRun = WeatherInsights::uvRun(gap, hour(10), 8);
    ASSERT_TRUE(shortRun);
    EXPECT_EQ(shortRun->end, hour(12));

    EXPECT_FALSE(WeatherInsights::uvRun(uv(hourly(hour(10), { 0, 0 }), { 7.9, {} }), hour(10), 8));
    // Only the first run counts; a point without UV counts as 0 and ends it.
    const auto first = WeatherInsights::uvRun(uv(hourly(hour(10), { 0, 0, 0, 0 }), { 8, {}, 10, 10 }), hour(10), 8);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->end, hour(11));
    // Beyond 24 hours nothing is looked at.
    EXPECT_FALSE(WeatherInsights::uvRun(uv(hourly(utc(2026, 5, 2, 11), { 0 }), { 10 }), hour(10), 8));
}

TEST(WeatherInsights, LargestDisagreement)
{
    using fixtures::forecast;
    using fixtures::point;
    // The declared return type makes this accessor yield an optional, which is how a source
    // reports that it has no value.
    const auto temperature = [](const ForecastPoint& p) -> std::optional<double> { return p.temperature; };
    const auto a = forecast(WeatherSource::nws, hour(9),
        { point(hour(10), 10), point(hour(13), 10), point(hour(16), 10), point(hour(19), 10) });
    const auto b = forecast(WeatherSource::openMeteo, hour(9),
        { point(hour(10), 14), point(hour(13), 11), point(hour(16), 14), point(hour(19), 12) });
    // The spreads at 10:00, 13:00, 16:00 and 19:00 are 4, 1, 4 and 2. The last figure in the
    // expected result is the number of sources compared.
    const auto best = WeatherInsights::largestDisagreement({ a, b }, temperature, hour(10), hour(19));
    EXPECT_EQ(best, (WeatherInsights::Disagreement { hour(10), 4, 2 })); // the first of the equal spreads

    // One source has nothing to disagree with, and a window whose end precedes its start holds no
    // samples. Both give no result rather than a spread of 0.
    EXPECT_FALSE(WeatherInsights::largestDisagreement({ a }, temperature, hour(10), hour(19)));
    EXPECT_FALSE(WeatherInsights::largestDisagreement({ a, b }, temperature, hour(19), hour(10)));

    // The nearest point within 90 minutes stands in for the sample; farther points do not.
    const auto c = forecast(WeatherSource::apple, hour(9), { point(hour(11, 30), 20), point(hour(8, 29), 40) });
    // 11:30 is exactly 90 minutes away and still counts, so the spread is 20 - 10 = 10. The point
    // at 08:29 is 91 minutes away, and using its 40 would have given 30.
    EXPECT_EQ(WeatherInsights::largestDisagreement({ a, c }, temperature, hour(10), hour(10)),
        (WeatherInsights::Disagreement { hour(10), 10, 2 }));
    // Two equal values are still a disagreement of 0; a value function without a value skips the source.
    const auto d = forecast(WeatherSource::apple, hour(9), { point(hour(10), 10) });
    EXPECT_EQ(WeatherInsights::largestDisagreement({ a, d }, temperature, hour(10), hour(10)),
        (WeatherInsights::Disagreement { hour(10), 0, 2 }));
    const auto rain = [](const ForecastPoint& p) { return p.rainChance; };
    EXPECT_FALSE(WeatherInsights::largestDisagreement({ a, b }, rain, hour(10), hour(19)));
}
