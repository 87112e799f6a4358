/*
 * Fixes the rules for how long a forecast counts as current and which forecasts are then chosen.
 * One helper builds forecasts that cover the fixed time of 12:10 UTC, so a test can vary source,
 * fetch time or issue time alone. The freshness tests probe isCurrent and expiresAt at their
 * limits; the selection tests build on the same rules, because a forecast that is not current
 * drops out before sources are compared. The catalogue test guards the names and the order on
 * which selection depends.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "WeatherCore/ForecastSelection.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;

namespace {

const Date kFreshnessNow = utc(2026, 5, 1, 12, 10);

SourceForecast freshnessForecast(WeatherSource source, Date fetchedAt, std::optional<Date> issuedAt = std::nullopt)
{
    SourceForecast result;
    result.source = source;
    result.fetchedAt = fetchedAt;
    result.issuedAt = issuedAt;
    // The 12:00 point covers the current hour, so a forecast from this helper can be refused for
    // its age but not for missing data.
    result.points = { ForecastPoint { utc(2026, 5, 1, 12), 10 }, ForecastPoint { utc(2026, 5, 1, 13), 11 } };
    return result;
}

} // namespace

TEST(WeatherSourceCatalogue, RawValuesRoundTripInDeclarationOrder)
{
    // Must follow the order of kAllWeatherSources and have an entry for each source, since the
    // loop uses one index for both.
    const char* expected[] { "metNorway", "brightSky", "nws", "gdps", "gfs", "apple", "weatherAPI", "pirateWeather",
        "visualCrossing", "openMeteo" };
    for (std::size_t i = 0; i < kAllWeatherSources.size(); ++i) {
        EXPECT_EQ(rawValue(kAllWeatherSources[i]), expected[i]);
        EXPECT_EQ(weatherSourceFromRawValue(expected[i]), kAllWeatherSources[i]);
        EXPECT_EQ(nlohmann::json(kAllWeatherSources[i]).get<WeatherSource>(), kAllWeatherSources[i]);
        EXPECT_TRUE(legalURL(kAllWeatherSources[i]).starts_with("https://"));
    }
    // Names are matched with their exact case.
    EXPECT_FALSE(weatherSourceFromRawValue("MetNorway"));
    EXPECT_EQ(displayName(WeatherSource::brightSky), "DWD \u00B7 Bright Sky");
    const std::set<WeatherSource> automatic { WeatherSource::metNorway, WeatherSource::brightSky, WeatherSource::nws,
        WeatherSource::gfs, WeatherSource::openMeteo };
    EXPECT_EQ(automaticWeatherSources(), automatic);
}

TEST(SourceFreshness, AgeBoundsOfAnOrdinarySource)
{
    struct Case {
        double age;
        bool current;
    };
    // Three hours is the first age that is too old. A fetch time up to 300 seconds in the future
    // is accepted, which tolerates small clock differences; 301 seconds is not.
    for (const auto c : { Case { 10'799, true }, Case { 10'800, false }, Case { -300, true }, Case { -301, false } }) {
        const auto f = freshnessForecast(WeatherSource::metNorway, kFreshnessNow - Seconds(c.age));
        EXPECT_EQ(f.isCurrent(kFreshnessNow), c.current) << c.age;
    }
}

TEST(SourceFreshness, GlobalModelCountsFromItsIssueTime)
{
    // For this model the issue time decides. Issued 11 hours ago is current even though it was
    // fetched five hours ago, while issued 12 hours ago is not, even when fetched this moment.
    const Date fetched = kFreshnessNow - Seconds(5 * 3600);
    EXPECT_TRUE(
        freshnessForecast(WeatherSource::gfs, fetched, kFreshnessNow - Seconds(11 * 3600)).isCurrent(kFreshnessNow));
    EXPECT_FALSE(freshnessForecast(WeatherSource::gfs, kFreshnessNow, kFreshnessNow - Seconds(12 * 3600))
                     .isCurrent(kFreshnessNow));
    const auto unissued = freshnessForecast(WeatherSource::gfs, fetched);
    EXPECT_FALSE(unissued.isCurrent(kFreshnessNow));
    // Without an issue time the expiry lies in the distant past, so such a forecast cannot pass
    // for a fresh one.
    EXPECT_LT(unissued.expiresAt(), utc(1900, 1, 1));
    // Issued one hour before the fetch and valid for 12 hours from issue leaves 11 hours after the
    // fetch, or 39,600 seconds.
    EXPECT_EQ(
        freshnessForecast(WeatherSource::gfs, fetched, fetched - Seconds(3600)).expiresAt(), fetched + Seconds(39'600));
}

TEST(SourceFreshness, ValidUntilAndTheParkedSource)
{
    auto withdrawn = freshnessForecast(WeatherSource::apple, kFreshnessNow - Seconds(60));
    // An explicit end overrides the age rule: a forecast one minute old is already over. The end
    // itself is excluded, so validUntil equal to now is not current either.
    withdrawn.validUntil = kFreshnessNow - Seconds(1);
    EXPECT_FALSE(withdrawn.isCurrent(kFreshnessNow));
    EXPECT_EQ(withdrawn.expiresAt(), *withdrawn.validUntil);
    withdrawn.validUntil = kFreshnessNow;
    EXPECT_FALSE(withdrawn.isCurrent(kFreshnessNow));

    // This source is not current even when just fetched, yet its expiry is a day ahead. A later
    // expiresAt alone is therefore no proof that a forecast may be used.
    const auto parked = freshnessForecast(WeatherSource::gdps, kFreshnessNow);
    EXPECT_FALSE(parked.isCurrent(kFreshnessNow));
    EXPECT_EQ(parked.expiresAt(), kFreshnessNow + Seconds(86'400));
}

TEST(ForecastSelection, NewestPerSourceInDeclarationOrder)
{
    const auto older = freshnessForecast(WeatherSource::openMeteo, kFreshnessNow - Seconds(3600));
    auto newer = freshnessForecast(WeatherSource::openMeteo, kFreshnessNow - Seconds(600));
    newer.station = "newer";
    auto tie = newer;
    tie.station = "tie";
    const auto met = freshnessForecast(WeatherSource::metNorway, kFreshnessNow - Seconds(60));
    // The input is out of order on purpose: metNorway comes last but is declared first. Of two
    // equally new forecasts from one source, the earlier in the input stays.
    const auto selected = ForecastSelection::latestPerSource({ older, newer, tie, met }, kFreshnessNow);
    ASSERT_EQ(selected.size(), 2U);
    EXPECT_EQ(selected[0].source, WeatherSource::metNorway);
    EXPECT_EQ(selected[1].station, "newer");
}

TEST(ForecastSelection, PointMustCoverTheCurrentHourWithAFiniteTemperature)
{
    auto f = freshnessForecast(WeatherSource::metNorway, kFreshnessNow);
    // The limit is counted from the hour, 12:00, not from 12:10. The point at 12:30:01 is just
    // over 30 minutes away and fails, while 11:30 is exactly 30 minutes away and passes, though it
    // is further from now.
    f.points = { ForecastPoint { utc(2026, 5, 1, 12, 30, 1), 10 } };
    EXPECT_TRUE(ForecastSelection::latestPerSource({ f }, kFreshnessNow).empty());
    f.points = { ForecastPoint { utc(2026, 5, 1, 11, 30), 10 } };
    EXPECT_EQ(ForecastSelection::latestPerSource({ f }, kFreshnessNow).size(), 1U);
    f.points = { ForecastPoint { utc(2026, 5, 1, 12), std::nan("") } };
    EXPECT_TRUE(ForecastSelection::latestPerSource({ f }, kFreshnessNow).empty());
}

TEST(ForecastSelection, NextExpiryIsTheLatestOfTheCurrentForecasts)
{
    EXPECT_FALSE(ForecastSelection::nextExpiry({}, kFreshnessNow));
    // A parked forecast does not count here, despite its expiry a day ahead.
    EXPECT_FALSE(
        ForecastSelection::nextExpiry({ freshnessForecast(WeatherSource::gdps, kFreshnessNow) }, kFreshnessNow));
    const auto met = freshnessForecast(WeatherSource::metNorway, kFreshnessNow - Seconds(3600));
    const auto apple = freshnessForecast(WeatherSource::apple, kFreshnessNow - Seconds(7200));
    // The later of the two expiries is returned, whatever the input order.
    EXPECT_EQ(ForecastSelection::nextExpiry({ apple, met }, kFreshnessNow), met.expiresAt());
}

TEST(ForecastSelection, CurrentHourRoundsDown)
{
    EXPECT_EQ(ForecastSelection::currentHour(utc(2026, 5, 1, 12, 59, 59.9)), utc(2026, 5, 1, 12));
    // Times before 1970 are negative: 23:30 is -1800 seconds. Cutting toward zero would give
    // midnight, so the division must round down to -3600, which is 23:00.
    EXPECT_EQ(ForecastSelection::currentHour(utc(1969, 12, 31, 23, 30)), utc(1969, 12, 31, 23));
}
