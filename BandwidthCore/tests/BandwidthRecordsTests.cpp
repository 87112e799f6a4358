/*
 * Checks the bandwidth records: their JSON form, equality, hashes and ids. Most tests build a
 * value, encode it and decode it again, then compare the two, so a field lost on either side shows
 * up as a difference. Decoding is strict about required keys and their types, and its failures
 * arrive as json::exception, which lets a caller catch one type.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BandwidthCore/AppBandwidth.h"
#include "BandwidthCore/BandwidthEvent.h"
#include "BandwidthCore/BandwidthRatePoint.h"
#include "BandwidthCore/SpeedTestResult.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

// The half second is exact in binary, so the stored timestamp can be compared with ==. Packet loss
// and result URL are left empty for the tests of absent optionals.
SpeedTestResult result()
{
    return { "0F8FAD5B-D9CB-469F-A165-70867728950E", dateFromReferenceSeconds(786'000'000.5), 250, 40, 18.5, 0,
        std::nullopt, "speedtest-cli", "Example Broadband", std::nullopt };
}

} // namespace

TEST(SpeedTestResult, RoundTripsAndLeavesOutAbsentOptionals)
{
    const auto original = result();
    const json stored = original;
    EXPECT_FALSE(stored.contains("packetLoss"));
    EXPECT_FALSE(stored.contains("resultURL"));
    EXPECT_EQ(stored.at("timestamp"), 786'000'000.5);
    EXPECT_EQ(stored.get<SpeedTestResult>(), original);

    auto full = original;
    full.packetLoss = 0.5;
    full.resultURL = "https://example.org/result/1";
    EXPECT_EQ(json(full).get<SpeedTestResult>(), full);
    EXPECT_EQ(std::hash<SpeedTestResult> {}(json(full).get<SpeedTestResult>()), std::hash<SpeedTestResult> {}(full));
}

TEST(SpeedTestResult, Decoding)
{
    json stored = result();
    // Three deviations that decoding accepts: null for an optional, an id in lower case, which is
    // brought to upper case, and a key it does not know.
    stored["packetLoss"] = nullptr;
    stored["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    stored["extra"] = 1;
    const auto decoded = stored.get<SpeedTestResult>();
    EXPECT_FALSE(decoded.packetLoss) << "null reads as absent";
    EXPECT_EQ(decoded.id, result().id) << "upper case";

    for (const auto* key :
        { "id", "timestamp", "downloadMbps", "uploadMbps", "latencyMs", "jitterMs", "serverName", "isp" }) {
        json missing = result();
        missing.erase(key);
        EXPECT_THROW(missing.get<SpeedTestResult>(), json::exception) << key;
    }
    json wrong = result();
    // A number in quotes is refused, not converted.
    wrong["latencyMs"] = "18";
    EXPECT_THROW(wrong.get<SpeedTestResult>(), json::exception);
    wrong = result();
    wrong["id"] = "not-a-uuid";
    EXPECT_THROW(wrong.get<SpeedTestResult>(), json::exception);
}

TEST(BandwidthRecords, IdentityAndEquality)
{
    auto other = result();
    other.id = "1F8FAD5B-D9CB-469F-A165-70867728950E";
    EXPECT_NE(other, result()) << "same fields, another id";

    const AppBandwidth row { "812:Safari", "Safari", "Safari", 812, 10, 5, 1'000, 500 };
    auto inactive = row;
    inactive.isActive = false;
    EXPECT_NE(row, inactive);
    EXPECT_TRUE(row.isActive);
    EXPECT_EQ(row.sampledDownloadBytes, 0);

    auto negativeZero = row;
    negativeZero.uploadBps = 0;
    auto positiveZero = negativeZero;
    // -0.0 == 0.0 although their bits differ, so a hash taken from the raw bits would give equal
    // rows different hashes and break unordered containers.
    negativeZero.uploadBps = -0.0;
    EXPECT_EQ(negativeZero, positiveZero);
    EXPECT_EQ(std::hash<AppBandwidth> {}(negativeZero), std::hash<AppBandwidth> {}(positiveZero));
}

// An event's identity: its time as seconds since 1970 in the shortest text that reads back exactly,
// always with a point, then the kind directly after it.
TEST(BandwidthEvent, IdentityIsTheTimeThenTheKind)
{
    // 1700000000.1 has no exact binary value; the id shows the shortest digits that lead back to
    // the same double. Large times must not switch to an exponent.
    const std::pair<double, const char*> cases[] = {
        { 1'700'000'000.0, "1700000000.0Wake" },
        { 1'700'000'000.25, "1700000000.25Wake" },
        { 1'700'000'000.1, "1700000000.1Wake" },
        { 0.5, "0.5Wake" },
        { -1.0, "-1.0Wake" },
    };
    for (const auto& [seconds, id] : cases)
        EXPECT_EQ((BandwidthEvent { dateFromUnixSeconds(seconds), "Wake", "detail" }).id(), id) << id;
    // Two events at the same instant stay distinct through their kind.
    EXPECT_NE((BandwidthEvent { dateFromUnixSeconds(1'700'000'000.0), "Sleep", "" }).id(),
        (BandwidthEvent { dateFromUnixSeconds(1'700'000'000.0), "Wake", "" }).id());
}

TEST(BandwidthRatePoint, JsonForm)
{
    const BandwidthRatePoint point { dateFromReferenceSeconds(10), 1'000, 20 };
    // Times are stored as seconds since the reference date, not since 1970.
    EXPECT_EQ(json(point), json::parse(R"({"timestamp":10,"downloadBps":1000,"uploadBps":20})"));
    EXPECT_EQ(json(point).get<BandwidthRatePoint>(), point);
    EXPECT_THROW(json::parse(R"({"timestamp":10,"downloadBps":1000})").get<BandwidthRatePoint>(), json::exception);
}
