#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "MeterCore/MeterError.h"
#include "WeatherCore/USAirQualityCalculator.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// 2026-03-01 12:30:00 UTC; the current hour starts at 12:00.
constexpr double kNow = 1'772'368'200;
constexpr double kElevenOClock = 1'772'362'800;
const Place kPlace { "Test", 52.52, 13.40 };

json components(double pm25 = 12, double pm10 = 20, double co = 300, double o3 = 60, double no2 = 20, double so2 = 5)
{
    return { { "pm2_5", pm25 }, { "pm10", pm10 }, { "co", co }, { "o3", o3 }, { "no2", no2 }, { "so2", so2 } };
}

// A history of `count` hours ending at `newest`, every hour with the same components.
json history(int count = 24, double newest = kElevenOClock, const json& each = components())
{
    json list = json::array();
    for (int k = count - 1; k >= 0; --k)
        list.push_back({ { "dt", newest - k * 3600.0 }, { "components", each } });
    return { { "upstreamFetchedAt", "2026-03-01T12:20:00Z" },
        { "data", { { "coord", { { "lat", 52.52 }, { "lon", 13.40 } } }, { "list", list } } } };
}

AirQualityReading estimate(const json& body, std::optional<Place> place = kPlace, double now = kNow)
{
    return USAirQualityCalculator::estimate(body.dump(), place, dateFromUnixSeconds(now));
}

void expectError(const json& body, const std::string& sentence, std::optional<Place> place = kPlace)
{
    try {
        estimate(body, place);
        ADD_FAILURE() << "accepted: " << sentence;
    } catch (const MeterError& error) {
        EXPECT_EQ(error.sentence(), sentence);
    }
}

const std::string kHistory = "Response changed or could not be read (US AQI hourly history).";
const std::string kTimestamps = "Response changed or could not be read (US AQI hourly timestamps).";
const std::string kIncomplete = "US AQI needs 24 complete hourly records. It will retry automatically.";
const std::string kMissingPollutant = "US AQI history is missing a pollutant. It will retry automatically.";

} // namespace

TEST(USAirQualityEstimate, ComputesTheIndexFromTheNewest24Hours)
{
    auto body = history(27);
    // The three oldest hours lie outside the window: a huge PM2.5 there must not count.
    for (int i = 0; i < 3; ++i)
        body["data"]["list"][i]["components"]["pm2_5"] = 900;
    // The newest hour carries its own figures, which the reading reports as read.
    body["data"]["list"][26]["components"] = components(14, 25, 320, 70, 30, 6);
    const auto reading = estimate(body);

    EXPECT_EQ(reading.fetchedAt, dateFromUnixSeconds(1'772'367'600));
    EXPECT_EQ(reading.validAt, dateFromUnixSeconds(kElevenOClock));
    EXPECT_EQ(reading.pm25, 14);
    EXPECT_EQ(reading.o3, 70);
    EXPECT_EQ(reading.so2, 6);
    EXPECT_FALSE(reading.provenance || reading.reportedUSAirQuality || reading.epaCategory || reading.openWeatherIndex);
    ASSERT_TRUE(reading.usAQI);
    const auto& aqi = *reading.usAQI;
    EXPECT_EQ(aqi.revision, "us-epa-2026-05-rolling-v1");
    EXPECT_EQ(aqi.windowStart, dateFromUnixSeconds(kElevenOClock - 82'800));
    EXPECT_DOUBLE_EQ(aqi.concentrations.at("pm25_24h_ug_m3"), (23 * 12 + 14) / 24.0);
    EXPECT_DOUBLE_EQ(aqi.concentrations.at("co_8h_ppm"), (7 * 300 + 320) / 8.0 * 24.45 / 28'010);
    EXPECT_DOUBLE_EQ(aqi.concentrations.at("o3_1h_ppm"), 70 * 24.45 / 48'000);
    EXPECT_DOUBLE_EQ(aqi.concentrations.at("no2_1h_ppb"), 30 * 24.45 / 46.0055);
    EXPECT_EQ(aqi.concentrations.size(), 8u);
    // PM2.5 12.08 -> 12.0 -> 56 leads; ozone 8 h 0.031 ppm -> 29.
    EXPECT_EQ(aqi.subIndices.at("pm25"), 56);
    EXPECT_EQ(aqi.subIndices.at("o3"), 29);
    EXPECT_EQ(aqi.value, 56);
    EXPECT_TRUE(reading.isUsable(dateFromUnixSeconds(kNow)));
}

TEST(USAirQualityEstimate, ListLengthsAndHourChecks)
{
    expectError(history(23), kHistory);
    expectError(history(28), kHistory);
    EXPECT_NO_THROW(estimate(history(24)));
    EXPECT_NO_THROW(estimate(history(27)));
    // The current hour (12:00) is not over yet.
    expectError(history(24, kElevenOClock + 3600), kTimestamps);
    // Ten o'clock is still fresh enough; nine o'clock is not.
    EXPECT_EQ(estimate(history(24, kElevenOClock - 3600)).validAt, dateFromUnixSeconds(kElevenOClock - 3600));
    expectError(history(24, kElevenOClock - 7200), "US AQI history is outdated. It will update automatically.");

    auto duplicate = history(25);
    duplicate["data"]["list"][0]["dt"] = kElevenOClock;
    expectError(duplicate, kTimestamps);
    auto boolean = history(25);
    boolean["data"]["list"][0]["dt"] = true;
    expectError(boolean, kTimestamps);
    auto offHour = history(25);
    offHour["data"]["list"][0]["dt"] = kElevenOClock - 30 * 3600 + 60;
    expectError(offHour, kTimestamps);

    // 27 records with one hour missing inside the newest 24.
    auto gap = history(27);
    gap["data"]["list"][20]["dt"] = kElevenOClock - 40 * 3600;
    expectError(gap, kIncomplete);
    auto noComponents = history(24);
    noComponents["data"]["list"][5]["components"] = json::array();
    expectError(noComponents, kIncomplete);
}

TEST(USAirQualityEstimate, PollutantValuesMustBeBoundedNumbers)
{
    for (const json& bad : { json(nullptr), json(true), json(100'000.5), json(-1), json("12") }) {
        auto body = history(24);
        body["data"]["list"][10]["components"]["pm10"] = bad;
        expectError(body, kMissingPollutant);
    }
    auto missing = history(24);
    missing["data"]["list"][0]["components"].erase("so2");
    expectError(missing, kMissingPollutant);
}

TEST(USAirQualityEstimate, EnvelopeAndLocation)
{
    const std::string location = "Response changed or could not be read (US AQI location).";
    expectError(history(), location, Place { "Far", 52.54, 13.40 });
    expectError(history(), location, Place { "Invalid", 91, 13.40 });
    EXPECT_NO_THROW(estimate(history(), Place { "Near", 52.506, 13.414 }));
    EXPECT_NO_THROW(estimate(history(), std::nullopt));

    const std::vector<std::function<void(json&)>> breakages {
        [](json& b) { b.erase("upstreamFetchedAt"); },
        [](json& b) { b["upstreamFetchedAt"] = "yesterday"; },
        [](json& b) { b["upstreamFetchedAt"] = "2026-03-01T09:30:00Z"; }, // exactly three hours old
        [](json& b) { b["upstreamFetchedAt"] = "2026-03-01T12:35:01Z"; }, // 301 s ahead
        [](json& b) { b["data"]["coord"].erase("lat"); },
        [](json& b) { b["data"]["coord"]["lon"] = 181; },
        [](json& b) { b["data"]["list"] = json::object(); },
        [](json& b) { b["data"]["list"][3] = 7; },
        [](json& b) { b["data"] = json::array(); },
    };
    for (const auto& breakage : breakages) {
        auto body = history();
        breakage(body);
        expectError(body, kHistory);
    }
    auto ahead = history();
    ahead["upstreamFetchedAt"] = "2026-03-01T12:35:00Z"; // 300 s ahead passes
    EXPECT_NO_THROW(estimate(ahead));

    EXPECT_THROW(USAirQualityCalculator::estimate("[]", kPlace, dateFromUnixSeconds(kNow)), MeterError);
    EXPECT_THROW(USAirQualityCalculator::estimate("{not json", kPlace, dateFromUnixSeconds(kNow)), json::parse_error);
    const std::string padded = history().dump() + std::string(32'000, ' ');
    EXPECT_THROW(USAirQualityCalculator::estimate(padded, kPlace, dateFromUnixSeconds(kNow)), MeterError);
}

TEST(USAirQualityEstimate, HighPollutionRulesForOzoneAndSulphur)
{
    // 500 µg/m³ of ozone is 0.2547 ppm: above the 8-hour table, and the 1-hour index of 225 is
    // below 301, so no averaging window applies.
    expectError(history(24, kElevenOClock, components(12, 20, 300, 500)),
        "US AQI cannot resolve the high-ozone averaging window.");
    // 900 µg/m³ (0.458 ppm) reaches the 1-hour table's top band, which then decides:
    // 199 / 0.199 x (0.458 - 0.405) + 301 = 354.
    EXPECT_EQ(estimate(history(24, kElevenOClock, components(12, 20, 300, 900))).usAQI->subIndices.at("o3"), 354);

    // 24-hour SO2 at 305 ppb (a hair above, so the unit conversion cannot round it below) is
    // judged on the 24-hour value.
    const double so2At305 = 305.0001 * 64.066 / 24.45;
    const auto high = estimate(history(24, kElevenOClock, components(12, 20, 300, 60, 20, so2At305)));
    EXPECT_EQ(high.usAQI->subIndices.at("so2"), 201);
    // Below it the 1-hour value rules and is capped at 200, however high the last hour is.
    auto spike = history(24, kElevenOClock, components(12, 20, 300, 60, 20, 10));
    spike["data"]["list"][23]["components"]["so2"] = 2000; // 763 ppb in the last hour
    EXPECT_EQ(estimate(spike).usAQI->subIndices.at("so2"), 200);
}
