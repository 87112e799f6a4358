/*
 * Covers the records handed to the weather views: the stored form of a location, alert severities,
 * and the freshness, identity and fallback rules of consensus and provider forecasts. Records are
 * default-constructed or parsed from a complete JSON sample, then changed one field at a time so
 * that a result can be traced to that field. Freshness is computed against a time passed in,
 * either from the age measured in refresh intervals or from an explicit validity time, which takes
 * precedence.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "MeterCore/UUID.h"
#include "WeatherCore/ConsensusForecast.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {
// A complete, valid record with its id in lower case. Cases alter their own copy of it.
json storedLocation()
{
    return json::parse(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Bergen","subtitle":"Vestland, Norway",
        "latitude":60.39,"longitude":5.32,"isCurrentLocation":false,"allowsApproximateLocation":true,"updatedAt":60})");
}

// Freshness depends on the refresh interval, so that is the one setting left open.
WeatherSettings settingsWithInterval(long long minutes)
{
    return WeatherSettings(TemperatureUnit::celsius, WindSpeedUnit::kilometersPerHour, std::nullopt, false, false, 12,
        16, minutes, defaultEnabledProviders(), 3, true, false, true, false);
}
} // namespace

TEST(WeatherLocation, StoredFormHasExactlyTheEightMembers)
{
    json stored = storedLocation();
    stored["extra"] = "ignored";
    const auto location = stored.get<WeatherLocation>();
    // Reading normalises the id to upper case, so ids that differ only in case compare equal
    // afterwards.
    EXPECT_EQ(location.id, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(location.updatedAt, dateFromReferenceSeconds(60));
    const json written = location;
    // Unknown members are accepted on reading but not carried along, so the written form has
    // exactly the known ones.
    EXPECT_EQ(written.size(), 8u);
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_EQ(written["updatedAt"], 60);
    EXPECT_EQ(written.get<WeatherLocation>(), location);
}

TEST(WeatherLocation, EveryMemberIsRequiredAndTyped)
{
    const json complete = storedLocation();
    for (const auto& [key, value] : complete.items()) {
        // The member is erased from a copy, because erasing from the object being iterated would
        // invalidate the loop.
        json missing = complete;
        missing.erase(key);
        EXPECT_ANY_THROW(missing.get<WeatherLocation>()) << key;
    }
    json mistyped = storedLocation();
    // A number does not pass for a boolean, not even 0.
    mistyped["isCurrentLocation"] = 0;
    EXPECT_ANY_THROW(mistyped.get<WeatherLocation>());
    mistyped = storedLocation();
    // The type is right here, but the text is not a UUID, so the id is checked for form as well.
    mistyped["id"] = "Bergen";
    EXPECT_ANY_THROW(mistyped.get<WeatherLocation>());
}

TEST(WeatherLocation, MakeGivesANewIdAndTheDefaults)
{
    const Date now = utc(2026, 3, 1, 12);
    const auto a = WeatherLocation::make("Oslo", 59.91, 10.75, now);
    const auto b = WeatherLocation::make("Oslo", 59.91, 10.75, now);
    EXPECT_NE(a.id, b.id);
    // The new id is already in canonical form, so a write and read leaves it unchanged.
    EXPECT_EQ(canonicalUUID(a.id), a.id);
    EXPECT_EQ(a.subtitle, "");
    EXPECT_FALSE(a.isCurrentLocation);
    EXPECT_TRUE(a.allowsApproximateLocation);
    EXPECT_EQ(a.updatedAt, now);
    auto later = a;
    // Equality includes the update time: the same place updated one second later is a different
    // value.
    later.updatedAt = now + Seconds(1);
    EXPECT_NE(a, later);
}

TEST(WeatherAlertSeverity, OrderedBySeverityNotByName)
{
    EXPECT_LT(WeatherAlertSeverity::moderate, WeatherAlertSeverity::severe);
    EXPECT_GT(WeatherAlertSeverity::extreme, WeatherAlertSeverity::minor);
    // Sorted by name, extreme would come first. The expected order runs from minor to extreme,
    // which is also the order of the list of all severities.
    auto severities = std::vector { WeatherAlertSeverity::extreme, WeatherAlertSeverity::minor,
        WeatherAlertSeverity::severe, WeatherAlertSeverity::moderate };
    std::sort(severities.begin(), severities.end());
    EXPECT_TRUE(std::equal(severities.begin(), severities.end(), kAllWeatherAlertSeverities.begin()));
    EXPECT_EQ(weatherAlertSeverityFromRawValue("severe"), WeatherAlertSeverity::severe);
    // Raw names are matched with their case; an unknown spelling gives no value instead of a
    // default.
    EXPECT_EQ(weatherAlertSeverityFromRawValue("Severe"), std::nullopt);
    EXPECT_EQ(forecastFreshnessFromRawValue("failed"), ForecastFreshness::failed);
    EXPECT_EQ(forecastFreshnessFromRawValue("Fresh"), std::nullopt);
}

TEST(ForecastFreshness, RefreshIntervalClamp)
{
    // Intervals are held between 30 and 180 minutes, both inclusive: 29 becomes 30 and 1000
    // becomes 180.
    const std::pair<long long, long long> cases[] { { 0, 30 }, { 29, 30 }, { 30, 30 }, { 45, 45 }, { 180, 180 },
        { 1'000, 180 } };
    for (const auto& [given, clamped] : cases)
        EXPECT_EQ(clampedRefreshMinutes(given), clamped) << given;
}

// One row of the age rule: the interval as configured, before clamping, the age in seconds and the
// expected state.
struct AgeCase {
    long long intervalMinutes;
    double ageSeconds;
    ForecastFreshness expected;
};

class FreshnessByAge : public testing::TestWithParam<AgeCase> { };

// The record's age rule and the consensus forecast without a source validity time agree.
TEST_P(FreshnessByAge, InclusiveBoundsOfOneAndTwoIntervals)
{
    const auto& c = GetParam();
    const Date generated = utc(2026, 5, 1, 12);
    const Date now = generated + Seconds(c.ageSeconds);
    EXPECT_EQ(freshnessForAge(generated, c.intervalMinutes, now), c.expected) << c.ageSeconds;
    // No source validity time is set, so the forecast has to fall back on the age rule.
    ConsensusForecast forecast;
    forecast.generatedAt = generated;
    EXPECT_EQ(forecast.freshness(settingsWithInterval(c.intervalMinutes), now), c.expected) << c.ageSeconds;
}

// Bounds follow the clamped interval. 10 minutes counts as 30, so 1800 s is fresh, 3600 s delayed
// and 3601 s stale; 500 counts as 180, which moves the bounds to 10800 s and 21600 s. A negative
// age, a forecast generated after now, is fresh.
INSTANTIATE_TEST_SUITE_P(Ages, FreshnessByAge,
    testing::Values(AgeCase { 10, 1'800, ForecastFreshness::fresh }, AgeCase { 10, 1'801, ForecastFreshness::delayed },
        AgeCase { 10, 3'600, ForecastFreshness::delayed }, AgeCase { 10, 3'601, ForecastFreshness::stale },
        AgeCase { 30, 1'800, ForecastFreshness::fresh }, AgeCase { 500, 10'800, ForecastFreshness::fresh },
        AgeCase { 500, 21'600, ForecastFreshness::delayed }, AgeCase { 500, 21'601, ForecastFreshness::stale },
        AgeCase { 30, -300, ForecastFreshness::fresh }));

TEST(ConsensusForecast, SourceValidityTimeOverridesTheAgeRule)
{
    const Date now = utc(2026, 5, 1, 12);
    ConsensusForecast forecast;
    // A day old, which the age rule alone would call stale.
    forecast.generatedAt = now - Seconds(86'400);
    // The validity time is exclusive: at that very moment the forecast is already stale, and one
    // second earlier it is still fresh.
    forecast.sourceFreshUntil = now;
    EXPECT_EQ(forecast.freshness(settingsWithInterval(30), now), ForecastFreshness::stale);
    forecast.sourceFreshUntil = now + Seconds(1);
    EXPECT_EQ(forecast.freshness(settingsWithInterval(30), now), ForecastFreshness::fresh);
}

TEST(ConsensusForecast, EffectiveFiguresIdentityAndEquality)
{
    ConsensusForecast forecast;
    forecast.location = WeatherLocation::make("Oslo", 59.91, 10.75, utc(2026, 5, 1));
    forecast.confidence = 0.4;
    EXPECT_EQ(forecast.effectiveConfidenceKind(), ForecastConfidenceKind::providerAgreement);
    // Without an agreement figure the confidence stands in for it; once an agreement is set, that
    // value wins.
    EXPECT_DOUBLE_EQ(forecast.effectiveAgreement(), 0.4);
    forecast.agreement = 0.9;
    forecast.confidenceKind = ForecastConfidenceKind::calibrated;
    EXPECT_DOUBLE_EQ(forecast.effectiveAgreement(), 0.9);
    EXPECT_EQ(forecast.effectiveConfidenceKind(), ForecastConfidenceKind::calibrated);
    EXPECT_EQ(forecast.id(), forecast.location.id);
    auto other = forecast;
    // Even a difference in the attribution text makes two forecasts unequal.
    other.attributionLine = "MET Norway";
    EXPECT_NE(forecast, other);
    EXPECT_EQ(consensusStateFromRawValue("Ready"), std::nullopt);
    EXPECT_EQ(consensusStateFromRawValue("partial"), ConsensusState::partial);
    EXPECT_EQ(forecastConfidenceKindFromRawValue("calibrated"), ForecastConfidenceKind::calibrated);
}

TEST(ConsensusForecast, DaylightAtThePlace)
{
    ConsensusForecast forecast;
    forecast.location = WeatherLocation::make("Oslo", 59.91, 10.75, utc(2026, 6, 21));
    // Daylight is worked out for the forecast's own location: midday at the June solstice against
    // late evening at the December one.
    EXPECT_TRUE(forecast.isDaylight(utc(2026, 6, 21, 12)));
    EXPECT_FALSE(forecast.isDaylight(utc(2026, 12, 21, 23)));
}

TEST(ProviderForecast, IdentityFamilyAndFreshness)
{
    const Date now = utc(2026, 5, 1, 12);
    ProviderForecast forecast;
    forecast.provider = WeatherProviderKind::metNorway;
    forecast.locationID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    forecast.expiresAt = now + Seconds(86'400);
    // With no family set, the provider's own applies, which for metNorway is ecmwf.
    EXPECT_EQ(forecast.effectiveModelFamily(), WeatherModelFamily::ecmwf);
    EXPECT_EQ(forecast.id(), "metNorway-ecmwf-6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(forecast.freshness(now), ForecastFreshness::fresh);
    forecast.modelFamily = WeatherModelFamily::dwdICON;
    // The effective family is part of the id, so results of one provider for one place stay
    // distinct when their models differ.
    EXPECT_EQ(forecast.id(), "metNorway-dwdICON-6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The validity time still lies a day ahead, so this shows that an error outranks it.
    forecast.errorMessage = "No answer.";
    EXPECT_EQ(forecast.freshness(now), ForecastFreshness::failed);
    // The error has to go first; otherwise the expired time below would still be reported as
    // failed.
    forecast.errorMessage.reset();
    forecast.expiresAt = now - Seconds(1);
    EXPECT_EQ(forecast.freshness(now), ForecastFreshness::stale);
}
