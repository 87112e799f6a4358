/*
 * Checks how model readings and the forecast cache turn into JSON and back. Decoding accepts a
 * null or absent optional but throws on a missing or mistyped required member, and one bad reading
 * fails the whole map. Encoding leaves empty optionals out, and a separate guard rejects figures
 * that are not finite.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "Tallyvane/Model/ModelReading.h"
#include "Tallyvane/Model/WeatherCache.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

struct ReadingCase {
    const char* name;
    const char* text;
    bool decodes;
};

class ModelsFileDecoding : public ::testing::TestWithParam<ReadingCase> { };

TEST_P(ModelsFileDecoding, OneBadMemberFailsTheWholeFile)
{
    // The parse is inside the lambda too, so malformed JSON would also count as a throw. A failing
    // case must be valid JSON to test the decoding itself.
    const auto decode = [] { return json::parse(GetParam().text).get<ModelReadings>(); };
    if (GetParam().decodes)
        EXPECT_NO_THROW(decode());
    else
        EXPECT_ANY_THROW(decode());
}

// In noReadAt the claude entry is complete, yet the codex entry without readAt fails both. An
// unknown member such as extra is ignored. The last argument turns each name into a test name, so
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ModelsFileDecoding,
    ::testing::Values(
        ReadingCase {
            "minimal", R"({"codex":{"windows":[{"title":"5 hours","used":12}],"readAt":1,"confirmed":true}})", true },
        ReadingCase { "nullOptionals",
            R"({"x":{"windows":[{"title":"t","used":1,"reset":null}],"observed":null,"readAt":1,"confirmed":false,"extra":3}})",
            true },
        ReadingCase {
            "usedAsText", R"({"codex":{"windows":[{"title":"t","used":"12"}],"readAt":1,"confirmed":true}})", false },
        ReadingCase { "noReadAt",
            R"({"codex":{"windows":[],"confirmed":true},"claude":{"windows":[],"readAt":1,"confirmed":true}})", false },
        ReadingCase {
            "dateAsText", R"({"codex":{"windows":[],"readAt":"2025-01-01T00:00:00Z","confirmed":true}})", false },
        ReadingCase { "windowsNotAList", R"({"codex":{"windows":{},"readAt":1,"confirmed":true}})", false }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CachedRecords, ReadingsKeepEveryFieldAndLeaveAbsentOptionalsOut)
{
    // The first window fills both optionals and the second leaves both empty. The halves are exact
    // in a double, so the round trip can be compared for equality.
    const ModelReading reading { { { "5 hours", 42.5, dateFromReferenceSeconds(800'000'000.5), "in 2 hours" },
                                     { "7 days", 3, std::nullopt, std::nullopt } },
        dateFromReferenceSeconds(799'999'000), dateFromReferenceSeconds(799'999'100), true };
    const json stored = ModelReadings { { "claude.a", reading } };
    EXPECT_EQ(stored["claude.a"]["readAt"], 799'999'100.0);
    EXPECT_FALSE(stored["claude.a"]["windows"][1].contains("reset"));
    EXPECT_FALSE(stored["claude.a"]["windows"][1].contains("resetText"));
    EXPECT_EQ(json::parse(stored.dump()).get<ModelReadings>().at("claude.a"), reading);
}

TEST(CachedRecords, AReadingWithANonFiniteFigureCannotBeStored)
{
    const ModelReadings readings { { "codex",
        { { { "5 hours", std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt } }, std::nullopt,
            dateFromReferenceSeconds(1), false } } };
    // The guard has to see the json value before dump(), which would write NaN as null without an
    // error.
    EXPECT_THROW(requireFiniteNumbers(json(readings)), JsonEncodingError);
}

TEST(CachedRecords, AForecastCacheWithoutAirQualityDecodes)
{
    // airQuality is null here and airportObservation is absent; both must read as empty.
    const json stored { { "place", { { "name", "Oslo" }, { "latitude", 59.91 }, { "longitude", 10.75 } } },
        { "forecasts", json::array() }, { "airQuality", nullptr } };
    const auto cache = stored.get<WeatherCache>();
    EXPECT_EQ(cache.place.name, "Oslo");
    EXPECT_FALSE(cache.airQuality);
    EXPECT_FALSE(cache.airportObservation);
    // The null is not written back. Keys come out sorted because nlohmann::json keeps its objects
    // in a sorted map, so the text can be compared whole.
    EXPECT_EQ(json(cache).dump(), R"({"forecasts":[],"place":{"latitude":59.91,"longitude":10.75,"name":"Oslo"}})");
    // A cache without a place is refused. The extra parentheses keep the macro from splitting its
    // argument at the comma inside the braces.
    EXPECT_ANY_THROW((json { { "forecasts", json::array() } }.get<WeatherCache>()));
}

} // namespace
