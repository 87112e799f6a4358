/*
 * Pins down how forecasts from several sources become one hourly series. The tests follow the
 * blend from the inside out: the median and direction helpers, the alignment of points to full
 * hours, the choice of one current forecast per source, `combine`, which uses such steps to
 * produce the series, and the memo that avoids repeating it. They share a fixed present of 10:25
 * and forecasts fetched at 10:00, so each limit can be tested to the second. `flat` gives a source
 * one constant temperature, which makes a blended value show which sources took part and with what
 * weight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WeatherCore/WeatherBlend.h"
#include "WeatherCore/tests/ForecastFixtures.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using fixtures::forecast;
using fixtures::point;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const Date kBlendNow = utc(2026, 5, 1, 10, 25);
// Start of the hour that holds `kBlendNow`; the series begins here and not at 10:25.
const Date kTen = utc(2026, 5, 1, 10);
const Date kBlendFetched = utc(2026, 5, 1, 10, 0);

Date hour(int h, int minute = 0, double second = 0)
{
    return utc(2026, 5, 1, h, minute, second);
}

// A forecast of `count` hourly points from ten o'clock at a fixed temperature.
SourceForecast flat(WeatherSource source, double temperature, int count = 6, Date fetchedAt = kBlendFetched)
{
    std::vector<ForecastPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(point(kTen + Seconds(3600.0 * i), temperature, "Cloudy"));
    return forecast(source, fetchedAt, points);
}

} // namespace

TEST(WeatherBlendStatistics, Median)
{
    // Non-finite values are dropped before the middle is taken: 5, NaN, 1 leaves 1 and 5, whose
    // mean is 3. With nothing finite left there is no median, just as for an empty list.
    const struct {
        std::vector<double> values;
        std::optional<double> expected;
    } cases[] = {
        { {}, std::nullopt },
        { { kNaN, std::numeric_limits<double>::infinity() }, std::nullopt },
        { { 3, 1, 2 }, 2 },
        { { 4, 1, 3, 2 }, 2.5 },
        { { 5, kNaN, 1 }, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeatherBlend::median(c.values), c.expected);
}

TEST(WeatherBlendStatistics, WeightedMedian)
{
    // Pairs are value and weight. The result is the value at which the running weight passes half
    // the total; where it lands exactly on half, it is the mean of that value and the next. For
    // 10, 12 and 15 with weights 0.5, 0.5 and 1, half of 2 is reached exactly at 12, so the result
    // is (12 + 15) / 2 = 13.5.
    const struct {
        std::vector<std::pair<double, double>> pairs;
        std::optional<double> expected;
    } cases[] = {
        { {}, std::nullopt },
        { { { 10, 1 }, { 14, 1 } }, 12 }, // two equal weights: their mean
        { { { 10, 0.5 }, { 12, 0.5 }, { 15, 1 } }, 13.5 }, // MET and Bright Sky share one vote
        { { { 15, 1 }, { 10, 1 }, { 11, 1 } }, 11 },
        { { { 10, 0 }, { 11, -1 }, { kNaN, 1 }, { 12, kNaN }, { 20, 1 } }, 20 }, // only (20, 1) is usable
        { { { 10, 3 }, { 20, 1 } }, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeatherBlend::weightedMedian(c.pairs), c.expected);
}

TEST(WeatherBlendStatistics, MeanDirection)
{
    const auto north = WeatherBlend::meanDirection({ 350, 10 });
    ASSERT_TRUE(north);
    // Rounding may leave the mean a hair on either side of north, so values near 0 and near 360
    // both pass.
    EXPECT_TRUE(*north < 1e-9 || *north > 360 - 1e-9) << *north;
    // Opposite winds cancel out, which leaves no direction to report.
    EXPECT_FALSE(WeatherBlend::meanDirection({ 90, 270 }));
    EXPECT_FALSE(WeatherBlend::meanDirection({ 361, -5, kNaN }));
    // Directions outside the circle are dropped, not wrapped: 361 does not count as 1, so 90 alone
    // remains.
    EXPECT_NEAR(*WeatherBlend::meanDirection({ 361, 90, -5 }), 90, 1e-9);
    EXPECT_NEAR(*WeatherBlend::meanDirection({ 0, 90 }), 45, 1e-9);
    EXPECT_NEAR(*WeatherBlend::meanDirection({ 180, 270 }), 225, 1e-9);
}

TEST(WeatherBlendCombine, HoursAreClampedAndStartAtTheCurrentHour)
{
    EXPECT_TRUE(WeatherBlend::combine({}, kBlendNow, 48).empty());
    // 300 hourly points are more than the upper limit of 240, so the size below shows the clamp
    // and not the end of the data.
    const std::vector<SourceForecast> forecasts { flat(WeatherSource::nws, 10, 300) };
    EXPECT_EQ(WeatherBlend::combine(forecasts, kBlendNow, 0).size(), 1u);
    EXPECT_EQ(WeatherBlend::combine(forecasts, kBlendNow, -3).size(), 1u);
    EXPECT_EQ(WeatherBlend::combine(forecasts, kBlendNow, 500).size(), 240u);
    const auto series = WeatherBlend::combine(forecasts, kBlendNow, 3);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].time, kTen);
    EXPECT_EQ(series[2].time, hour(12));
}

TEST(WeatherBlendCombine, OnlyTheNewestCurrentForecastOfASourceCounts)
{
    // Both orders are tried below, so the fetch time has to decide and not the position in the
    // list.
    const auto older = flat(WeatherSource::nws, 10, 6, kBlendFetched - Seconds(600));
    const auto newer = flat(WeatherSource::nws, 20, 6, kBlendFetched);
    EXPECT_EQ(WeatherBlend::combine({ older, newer }, kBlendNow, 1).at(0).temperature, 20);
    EXPECT_EQ(WeatherBlend::combine({ newer, older }, kBlendNow, 1).at(0).temperature, 20);
    // With equal fetch times the first in the list wins. The two still count as one contributor,
    // because they come from the same source.
    const auto twin = flat(WeatherSource::nws, 30, 6, kBlendFetched);
    EXPECT_EQ(WeatherBlend::combine({ twin, newer }, kBlendNow, 1).at(0).temperature, 30);
    EXPECT_EQ(WeatherBlend::combine({ twin, newer }, kBlendNow, 1).at(0).contributors, 1);
    // A parked source never enters the blend.
    EXPECT_TRUE(WeatherBlend::combine({ flat(WeatherSource::gdps, 10) }, kBlendNow, 6).empty());
}

TEST(WeatherBlendAlign, ClosestPointWinsEachHour)
{
    // The table points into the forecasts, so they live as long as it does.
    const std::vector<SourceForecast> forecasts { forecast(WeatherSource::nws, kBlendFetched,
        { point(hour(10, 20), 1), point(hour(10, 40), 2), point(hour(13, 10), 3), point(hour(12, 50), 4),
            point(hour(15, 30), 5) }) };
    // A point can serve a full hour up to 30 minutes away, and the closest one gets it. 10:20 is
    // 20 minutes from ten and 10:40 is 20 minutes from eleven, so each takes its own hour.
    const auto table = WeatherBlend::alignHours(WeatherSource::nws, forecasts, kBlendNow);
    ASSERT_TRUE(table);
    const auto at = [&](Date h) -> std::optional<double> {
        // The table is keyed by the start of the hour in whole Unix seconds.
        const auto it = table->points.find(static_cast<std::int64_t>(unixSeconds(h)));
        if (it == table->points.end())
            return std::nullopt;
        return it->second->temperature;
    };
    EXPECT_EQ(at(hour(10)), 1);
    EXPECT_EQ(at(hour(11)), 2);
    EXPECT_EQ(at(hour(13)), 3); // 13:10 and 12:50 tie; the earlier in the list stays
    EXPECT_EQ(at(hour(15)), 5); // half past is a candidate for both hours
    EXPECT_EQ(at(hour(16)), 5);
    // The nearest point to twelve is 12:50, 50 minutes off, so the hour has no entry at all.
    EXPECT_EQ(at(hour(12)), std::nullopt);
    EXPECT_FALSE(WeatherBlend::alignHours(WeatherSource::brightSky, {}, kBlendNow));
}

TEST(WeatherBlendAlign, PointsAtTheEdgeOfTimeBelongToNoHour)
{
    // The hour after this time no longer fits a 64-bit key; a stored forecast may hold anything.
    const Date lastKey = dateFromUnixSeconds(9'223'372'036'854'773'760.0);
    // 1e300 s cannot be held by a 64-bit key, and casting such a double to an integer is undefined
    // behaviour in C++, so the range has to be checked before the cast.
    const std::vector<SourceForecast> forecasts { forecast(WeatherSource::nws, kBlendFetched,
        { point(lastKey, 7), point(dateFromUnixSeconds(1e300), 8), point(hour(10), 9) }) };
    const auto table = WeatherBlend::alignHours(WeatherSource::nws, forecasts, kBlendNow);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->points.size(), 2U);
    EXPECT_EQ(table->points.at(static_cast<std::int64_t>(unixSeconds(hour(10))))->temperature, 9);
    // The extreme points must not disturb the blend of ordinary hours either.
    EXPECT_EQ(WeatherBlend::combine(forecasts, kBlendNow, 1).at(0).temperature, 9);
}

TEST(WeatherBlendCombine, MetNorwayAndBrightSkyShareOneVote)
{
    const auto met = flat(WeatherSource::metNorway, 10);
    const auto bright = flat(WeatherSource::brightSky, 12);
    const auto nws = flat(WeatherSource::nws, 15);
    const auto openMeteo = flat(WeatherSource::openMeteo, 16);
    // With all four sources the weights add up to 3 and half is 1.5. The running weight is 0.5 at
    // 10, 1 at 12 and 2 at 15, so it passes half at 15 without landing on it and no mean is taken.
    const struct {
        std::vector<SourceForecast> forecasts;
        double temperature;
    } cases[] = {
        { { met, bright, nws }, 13.5 }, // 0.5 + 0.5 + 1
        { { met, nws }, 12.5 }, // MET alone weighs 1
        { { bright, nws }, 13.5 },
        { { met, bright, nws, openMeteo }, 15 }, // 0.5, 0.5, 1, 1: half reached at 15
        { { nws, openMeteo }, 15.5 },
    };
    for (const auto& c : cases) {
        const auto series = WeatherBlend::combine(c.forecasts, kBlendNow, 1);
        ASSERT_EQ(series.size(), 1u);
        EXPECT_EQ(series[0].temperature, c.temperature);
        // Contributors count forecasts and not votes: MET Norway and Bright Sky add two here even
        // when they share one vote.
        EXPECT_EQ(series[0].contributors, int(c.forecasts.size()));
    }
}

TEST(WeatherBlendCombine, NonFiniteTemperatures)
{
    const auto nan = flat(WeatherSource::nws, kNaN);
    EXPECT_TRUE(WeatherBlend::combine({ nan }, kBlendNow, 3).empty());
    // With a NaN among the sources, low and high come from the finite ones in either order.
    const auto a = flat(WeatherSource::metNorway, 11);
    const auto b = flat(WeatherSource::openMeteo, 17);
    // Comparisons with NaN are false, so a plain minimum or maximum can depend on whether NaN
    // comes first; hence both orders.
    for (const auto& forecasts : { std::vector { nan, a, b }, std::vector { a, b, nan } }) {
        const auto point = WeatherBlend::combine(forecasts, kBlendNow, 1).at(0);
        EXPECT_EQ(point.low, 11);
        EXPECT_EQ(point.high, 17);
        EXPECT_EQ(point.temperature, 14);
        // The NaN source still counts as a contributor to the hour, though it adds nothing to the
        // temperature, low or high.
        EXPECT_EQ(point.contributors, 3);
    }
}

TEST(WeatherBlendCombine, OptionalFieldsAreMediansOfWhatIsPresent)
{
    // Each field is blended from the sources that have it, independently of the others. Wind is
    // known to both current sources, while humidity and pressure are each known to one, whose
    // value then stands unchanged.
    auto first = point(kTen, 10, "Cloudy");
    first.windKph = 10;
    first.humidity = 0.5;
    first.windDirection = 350;
    first.clearSkyUV = kNaN;
    auto second = point(kTen, 12, "Cloudy");
    second.windKph = 20;
    second.pressureHpa = 1010;
    second.windDirection = 10;
    auto third = point(kTen, 14, "Cloudy");
    third.windKph = 60;
    third.humidity = 0.7;
    const auto combined = WeatherBlend::combine({ forecast(WeatherSource::nws, kBlendFetched, { first }),
                                                    forecast(WeatherSource::apple, kBlendFetched, { second }),
                                                    forecast(WeatherSource::gfs, kBlendFetched, { third }) },
        kBlendNow, 1);
    // gfs without an issue time is not current: two contributors remain.
    ASSERT_EQ(combined.size(), 1u);
    EXPECT_EQ(combined[0].contributors, 2);
    // Median of 10 and 20. If the third forecast counted, its 60 would move this to 20 and the
    // humidity to 0.6.
    EXPECT_EQ(combined[0].windKph, 15);
    EXPECT_EQ(combined[0].humidity, 0.5);
    EXPECT_EQ(combined[0].pressureHpa, 1010);
    EXPECT_FALSE(combined[0].clearSkyUV); // NaN is no value
    EXPECT_FALSE(combined[0].gustKph);
    ASSERT_TRUE(combined[0].windDirection);
    // 350 and 10 degrees meet at north; an arithmetic mean would give 180, the opposite direction.
    EXPECT_TRUE(*combined[0].windDirection < 1e-9 || *combined[0].windDirection > 360 - 1e-9);
}

TEST(WeatherBlendCombine, GapsStayGaps)
{
    // The window of four hours runs from ten to thirteen. Eleven and thirteen have no point within
    // 30 minutes and are left out, not interpolated, and nine lies before the window. A caller
    // must therefore read `time` and not infer the hour from the index.
    const auto series = WeatherBlend::combine({ forecast(WeatherSource::nws, kBlendFetched,
                                                  { point(hour(10), 10), point(hour(12), 12), point(hour(9), 9) }) },
        kBlendNow, 4);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].time, hour(10));
    EXPECT_EQ(series[1].time, hour(12));
}

TEST(WeatherBlendSelection, LatestPerSourceNeedsThePresentHour)
{
    const auto covers = flat(WeatherSource::nws, 10);
    // Closeness is measured from the full hour, not from the present moment: 10:31 is only six
    // minutes from 10:25 but 31 from ten, so this forecast does not cover the present hour.
    const auto late = forecast(WeatherSource::apple, kBlendFetched, { point(hour(10, 31), 10), point(hour(11), 11) });
    // A point at the right time is not enough; its temperature must be finite too.
    const auto nanNow
        = forecast(WeatherSource::openMeteo, kBlendFetched, { point(hour(10), kNaN), point(hour(11), 11) });
    const auto edge = forecast(WeatherSource::metNorway, kBlendFetched, { point(hour(9, 30), 9) });
    const auto kept = WeatherBlend::currentForecasts({ nanNow, late, covers, edge }, kBlendNow);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].source, WeatherSource::metNorway); // source order, 30 minutes inclusive
    EXPECT_EQ(kept[1].source, WeatherSource::nws);
    EXPECT_EQ(WeatherBlend::latestPerSource({ nanNow, late, covers, edge }, kBlendNow), kept);
}

TEST(WeatherBlendCombine, ForecastsThatAreNotCurrentStayOut)
{
    // Each of these misses by the smallest step or sits exactly on its limit: fetched 301 s ahead,
    // fetched three hours ago, valid until this very moment.
    auto ahead = flat(WeatherSource::nws, 10, 6, kBlendNow + Seconds(301));
    auto old = flat(WeatherSource::nws, 10, 6, kBlendNow - Seconds(10'800));
    auto withdrawn = flat(WeatherSource::nws, 10);
    withdrawn.validUntil = kBlendNow;
    auto globalModel = flat(WeatherSource::gfs, 10);
    // For the global model the issue time counts as well: an age of exactly twelve hours is too
    // old, and one second less, below, is accepted. Its fetch time is recent in both cases.
    globalModel.issuedAt = kBlendNow - Seconds(43'200);
    for (const auto& stale : { ahead, old, withdrawn, globalModel, flat(WeatherSource::gdps, 10) })
        EXPECT_TRUE(WeatherBlend::combine({ stale }, kBlendNow, 6).empty()) << rawValue(stale.source);
    globalModel.issuedAt = kBlendNow - Seconds(43'199);
    EXPECT_EQ(WeatherBlend::combine({ globalModel }, kBlendNow, 6).size(), 6u);
}

// The memo blends again exactly when the plain blend could give something else, and always hands
// out what the plain blend gives: a table of steps, each against `combine` itself.
TEST(WeatherBlendMemo, BlendsAgainOnlyWhenTheUsedPointsOrTheHourChange)
{
    // `blended` is the expected return value of `update`. The steps share one memo, so each is
    // judged against the state left by those before it and their order matters.
    struct Step {
        const char* name;
        std::vector<SourceForecast> forecasts;
        Date now;
        int hours;
        bool blended;
    };
    const auto metNorway = flat(WeatherSource::metNorway, 10);
    const auto openMeteo = flat(WeatherSource::openMeteo, 14);
    // The changed point is the one for twelve o'clock, inside the window of the steps that use it.
    auto warmer = openMeteo;
    warmer.points[2].temperature = 15;
    // Only the fetch and issue times differ here. The blended points do not contain them, so the
    // memo may keep its result.
    auto refetched = openMeteo;
    refetched.fetchedAt = kBlendFetched + Seconds(600);
    refetched.issuedAt = kBlendFetched;
    // Its 30 degrees would show in the blend if the memo or `combine` picked it over the newer
    // forecast.
    auto older = flat(WeatherSource::openMeteo, 30, 6, kBlendFetched - Seconds(600));
    const std::vector<Step> steps {
        { "first", { metNorway, openMeteo }, kBlendNow, 24, true },
        { "the same", { metNorway, openMeteo }, kBlendNow, 24, false },
        { "a minute later", { metNorway, openMeteo }, kBlendNow + Seconds(60), 24, false },
        { "fetched again, same points", { metNorway, refetched }, kBlendNow + Seconds(60), 24, false },
        { "an older forecast beside the newest is not used", { metNorway, refetched, older }, kBlendNow, 24, false },
        { "one value changed", { metNorway, warmer }, kBlendNow, 24, true },
        { "the next hour", { metNorway, warmer }, kBlendNow + Seconds(3600), 24, true },
        { "fewer hours", { metNorway, warmer }, kBlendNow + Seconds(3600), 12, true },
        { "a source gone", { warmer }, kBlendNow + Seconds(3600), 12, true },
        { "it comes back, listed after the other", { warmer, metNorway }, kBlendNow + Seconds(3600), 12, true },
        { "the same in the other order", { metNorway, warmer }, kBlendNow + Seconds(3600), 12, false },
        { "nothing current", {}, kBlendNow + Seconds(3600), 12, true },
    };
    WeatherBlend::Memo memo;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(memo.update(step.forecasts, step.now, step.hours), step.blended);
        // Checked after reused results too, so a memo that wrongly skips a blend fails here even
        // if its return value matches.
        EXPECT_EQ(memo.points(), WeatherBlend::combine(step.forecasts, step.now, step.hours));
    }
}
