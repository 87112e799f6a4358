/*
 * Checks when an air-quality reading may be used, how its index is named, and that its stored form
 * survives a round trip. The helpers build a valid provenance, computed estimate and reported
 * index around a fixed clock, and the tests then break one property at a time. Time limits are
 * tested on both sides of the bound, because some include it and others do not.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/tests/TestDates.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

const Date kNow = utc(2026, 5, 1, 12, 20);

AirQualityProvenance currentProvenance()
{
    return AirQualityProvenance { "cams_global", utc(2026, 5, 1, 0), utc(2026, 5, 1, 8), utc(2026, 5, 1, 9),
        utc(2026, 5, 6), 52.4, 13.4 };
}

// The value must equal the largest sub-index, here 57, which pm25 and o3 share. The window starts
// 82,800 s, or 23 hours, before validAt: for 11:00 that is 12:00 the day before, which makes 24
// hourly values with both ends counted.
USAirQualityEstimate estimateFor(Date validAt)
{
    USAirQualityEstimate estimate;
    estimate.revision = std::string(USAirQualityEstimate::currentRevision);
    estimate.value = 57;
    estimate.subIndices = { { "pm25", 57 }, { "pm10", 20 }, { "co", 3 }, { "o3", 57 }, { "no2", 10 }, { "so2", 1 } };
    for (const auto name : kUSAirQualityConcentrationNames)
        estimate.concentrations[std::string(name)] = 1.5;
    estimate.windowStart = validAt - Seconds(82'800);
    return estimate;
}

ProviderUSAirQualityIndex reported(std::string zone = "Europe/Berlin")
{
    return ProviderUSAirQualityIndex { "weathermetro", 42, std::move(zone), 52.5, 13.4 };
}

} // namespace

TEST(AirQualityReading, FetchTimeBounds)
{
    struct Case {
        double offset; // fetchedAt - now
        bool usable;
    };
    // A fetch time may lie up to 300 s ahead of the clock, bound included. Backwards the limit is
    // three hours with the bound excluded: 10,799 s passes and 10,800 s does not.
    for (const auto c : { Case { 300, true }, Case { 301, false }, Case { -10'799, true }, Case { -10'800, false } }) {
        const AirQualityReading reading { kNow + Seconds(c.offset) };
        EXPECT_EQ(reading.isUsable(kNow), c.usable) << c.offset;
    }
}

// The steps build on one another: the estimate is unusable without validAt, usable with it, and
// unusable again once a reported index stands beside it.
TEST(AirQualityReading, ComputedIndexNeedsItsHour)
{
    const Date validAt = utc(2026, 5, 1, 11);
    AirQualityReading reading { kNow };
    reading.usAQI = estimateFor(validAt);
    EXPECT_FALSE(reading.isUsable(kNow));
    reading.validAt = validAt;
    EXPECT_TRUE(reading.isUsable(kNow));
    reading.reportedUSAirQuality = reported();
    EXPECT_FALSE(reading.isUsable(kNow));
}

TEST(AirQualityReading, ReportedIndexExcludesProvenanceAndNeedsAKnownZone)
{
    AirQualityReading reading { kNow, utc(2026, 5, 1, 11) };
    reading.reportedUSAirQuality = reported();
    EXPECT_TRUE(reading.isUsable(kNow));
    reading.provenance = currentProvenance();
    EXPECT_FALSE(reading.isUsable(kNow));
    reading.provenance.reset();
    // Some of these, such as "Europe//Berlin" and "Europe/./Berlin", would lead to a real zone if
    // resolved as a file path. The name itself has to be exact.
    for (const char* zone : { "Mars/Olympus", "../../etc/passwd", "Europe/./Berlin", "", "Europe//Berlin", "/UTC" }) {
        reading.reportedUSAirQuality = reported(zone);
        EXPECT_FALSE(reading.isUsable(kNow)) << zone;
    }
    reading.reportedUSAirQuality = reported(std::string(65, 'A'));
    EXPECT_FALSE(reading.isUsable(kNow));
    // Digits and a plus sign occur in real zone names, so a check on characters must let them
    // through.
    reading.reportedUSAirQuality = reported("Etc/GMT+5");
    EXPECT_TRUE(reading.isUsable(kNow));
}

TEST(AirQualityEstimate, ConsistentOnlyOneOrTwoHoursBehind)
{
    const Date validAt = utc(2026, 5, 1, 11);
    const auto estimate = estimateFor(validAt);
    // An estimate for 11:00 is not yet consistent during its own hour. It becomes so at 12:00 and
    // stops at 14:00, so the first bound is included and the last is not.
    EXPECT_FALSE(estimate.isConsistent(validAt, utc(2026, 5, 1, 11, 30)));
    EXPECT_TRUE(estimate.isConsistent(validAt, utc(2026, 5, 1, 12, 0)));
    EXPECT_TRUE(estimate.isConsistent(validAt, utc(2026, 5, 1, 13, 59)));
    EXPECT_FALSE(estimate.isConsistent(validAt, utc(2026, 5, 1, 14, 0)));

    // Each copy breaks one rule: an unknown pollutant, another revision, a window one second
    // short, and a value above the largest sub-index. At kNow, 12:20, the unbroken estimate is
    // consistent, so the time is not what fails.
    auto extraKey = estimate;
    extraKey.subIndices["lead"] = 1;
    auto oldRevision = estimate;
    oldRevision.revision = "us-epa-2024";
    auto shortWindow = estimate;
    shortWindow.windowStart += Seconds(1);
    auto wrongMax = estimate;
    wrongMax.value = 58;
    for (const auto& broken : { extraKey, oldRevision, shortWindow, wrongMax })
        EXPECT_FALSE(broken.isConsistent(validAt, kNow));
}

TEST(AirQualityEstimate, DisplayHelpers)
{
    auto estimate = estimateFor(utc(2026, 5, 1, 11));
    EXPECT_EQ(estimate.displayValue(), "57");
    // Pollutants that tie for the highest sub-index are both listed.
    EXPECT_EQ(estimate.dominantPollutants(), (std::vector { USAirPollutant::pm25, USAirPollutant::o3 }));
    estimate.value = 501;
    EXPECT_EQ(estimate.displayValue(), "500+");
    EXPECT_EQ(label(USAirPollutant::no2), "NO\u2082");
    EXPECT_FALSE(usAirPollutantFromRawValue("pb"));
}

TEST(AirQualityProvenance, CurrentRunRules)
{
    EXPECT_TRUE(currentProvenance().isCurrent(kNow));
    // A 06:00 run is refused although the older midnight run passes at the same moment, so its age
    // is not the reason; the hour of the run counts.
    auto sixOClock = currentProvenance();
    sixOClock.modelRunAt = utc(2026, 5, 1, 6);
    EXPECT_FALSE(sixOClock.isCurrent(kNow));

    // A run exactly 24 hours old is still current, and one second later it is not.
    auto dayOld = currentProvenance();
    dayOld.modelRunAt = utc(2026, 4, 30, 12);
    const Date atDay = utc(2026, 5, 1, 12);
    dayOld.modelAvailableAt = atDay - Seconds(3600);
    dayOld.modelModifiedAt = atDay - Seconds(3600);
    EXPECT_TRUE(dayOld.isCurrent(atDay));
    EXPECT_FALSE(dayOld.isCurrent(atDay + Seconds(1)));

    // Longitude runs from -180 up to but not including 180, so the date line has one name, the
    // same one the CAMS grid test expects.
    auto east = currentProvenance();
    east.gridLongitude = 180;
    EXPECT_FALSE(east.isCurrent(kNow));
    east.gridLongitude = -180;
    EXPECT_TRUE(east.isCurrent(kNow));

    // The model's end may coincide with the clock but not lie before it.
    auto ending = currentProvenance();
    ending.modelEndAt = kNow;
    EXPECT_TRUE(ending.isCurrent(kNow));
    ending.modelEndAt = kNow - Seconds(1);
    EXPECT_FALSE(ending.isCurrent(kNow));
}

TEST(AirQualityReading, CategoryNames)
{
    struct Case {
        std::int64_t value;
        std::string_view name;
    };
    // The values sit on the edges of the categories, such as 50 and 51 or 300 and 301. A negative
    // value falls into the lowest category.
    for (const auto c : { Case { 50, "Good" }, Case { 51, "Moderate" }, Case { 101, "Unhealthy for sensitive groups" },
             Case { 151, "Unhealthy" }, Case { 201, "Very unhealthy" }, Case { 300, "Very unhealthy" },
             Case { 301, "Hazardous" }, Case { -3, "Good" } }) {
        auto index = reported();
        index.value = c.value;
        EXPECT_EQ(index.category(), c.name) << c.value;
    }
    // The reported index takes precedence over the computed one when both are set, even though
    // such a reading is not usable.
    AirQualityReading reading { kNow };
    reading.usAQI = estimateFor(utc(2026, 5, 1, 11)); // 57, "Moderate"
    reading.reportedUSAirQuality = reported(); // 42, "Good"
    EXPECT_EQ(reading.categoryName(), "Good");
    AirQualityReading indexOnly { kNow };
    // An index of 6 gives no name and also blocks the fallback to epaCategory. That category is
    // used once the index is gone.
    indexOnly.openWeatherIndex = 6;
    indexOnly.epaCategory = 2;
    EXPECT_FALSE(indexOnly.categoryName());
    indexOnly.openWeatherIndex.reset();
    EXPECT_EQ(indexOnly.categoryName(), "Moderate");
}

TEST(AirQualityReading, StoredFormRoundTripsAndIsStrict)
{
    AirQualityReading reading { kNow, utc(2026, 5, 1, 11) };
    reading.usAQI = estimateFor(utc(2026, 5, 1, 11));
    reading.provenance = currentProvenance();
    reading.pm25 = 7.25;
    // Goes through text and not just a JSON value, so the doubles and dates must also survive
    // printing and parsing.
    EXPECT_EQ(json::parse(json(reading).dump()).get<AirQualityReading>(), reading);

    // A null optional member reads the same as an absent one, whereas fetchedAt is required.
    const auto bare = json::parse(R"({"fetchedAt": 10, "validAt": null})").get<AirQualityReading>();
    EXPECT_EQ(bare, AirQualityReading { dateFromReferenceSeconds(10) });
    EXPECT_THROW(json::parse(R"({"validAt": 10})").get<AirQualityReading>(), json::exception);
    EXPECT_THROW(json::parse(R"({"fetchedAt": 10, "pm25": "7"})").get<AirQualityReading>(), json::exception);
    // A fractional sub-index must fail, since the JSON library would otherwise cut 57.5 to 57
    // without notice.
    json stored = reading;
    stored["usAQI"]["subIndices"]["pm25"] = 57.5;
    EXPECT_THROW(stored.get<AirQualityReading>(), json::exception);
    // Starts again from the intact reading, so the missing provenance member is the sole cause of
    // the failure.
    stored = reading;
    stored["provenance"].erase("modelEndAt");
    EXPECT_THROW(stored.get<AirQualityReading>(), json::exception);
}
