#include <gtest/gtest.h>

#include "MeterCore/MeterError.h"
#include "ModelsCore/ClaudeParser.h"

using namespace tallyvane;
using nlohmann::json;

namespace {

json payload(const std::string& limits, bool available = true)
{
    return json { { "rate_limits_available", available }, { "rate_limits", json::parse(limits) } };
}

std::string failure(const json& document)
{
    try {
        ClaudeParser::windows(document);
    } catch (const MeterError& error) {
        return error.sentence();
    }
    return "(parsed)";
}

std::vector<std::string> periods(const std::vector<ClaudeWindow>& windows)
{
    std::vector<std::string> names;
    for (const auto& window : windows)
        names.push_back(window.period);
    return names;
}

} // namespace

TEST(ClaudeParser, WindowsComeInNameOrderThenModelScoped)
{
    const auto windows = ClaudeParser::windows(payload(R"({
        "seven_day": {"utilization": 17, "resets_at": "2026-12-16T10:00:00Z"},
        "five_hour": {"utilization": 42.5, "resets_at": 1797000000},
        "seven_day_opus": null,
        "custom_window": {"utilization": 3},
        "not_a_window": 5,
        "shapeless": {"limit": 1},
        "extra_usage": {"utilization": 99},
        "model_scoped": [{"display_name": "Opus", "utilization": 12}]
    })"));
    EXPECT_EQ(periods(windows), (std::vector<std::string> { "custom_window", "five_hour", "seven_day", "model:Opus" }));
    EXPECT_EQ(windows[1], (ClaudeWindow { "five_hour", 42.5, std::nullopt }));
    EXPECT_EQ(windows[2].resetText, "2026-12-16T10:00:00Z");
}

TEST(ClaudeParser, DefectsFailWithTheirSentence)
{
    const std::string notYet = "Claude has not returned its quota yet.";
    const std::string window = "Response changed or could not be read (Claude quota window).";
    const std::string utilization = "Response changed or could not be read (Claude utilization).";
    const struct {
        json document;
        std::string sentence;
    } cases[] = {
        { payload(R"({"five_hour": {"utilization": 1}})", false), notYet },
        { json { { "rate_limits", { { "five_hour", { { "utilization", 1 } } } } } }, notYet },
        { json { { "rate_limits_available", 1 }, { "rate_limits", json::object() } }, notYet },
        { payload("[]"), notYet },
        { payload(R"({"seven_day_opus": "x"})"), window },
        { payload(R"({"seven_day_opus": 4})"), window },
        { payload(R"({"renamed": {"resets_at": "soon"}})"), utilization },
        { payload(R"({"five_hour": {"utilization": true}})"), utilization },
        { payload(R"({"five_hour": {"utilization": -1}})"), utilization },
        { payload(R"({"five_hour": {"utilization": 100.5}})"), utilization },
        { payload(R"({"five_hour": {"utilization": "5"}})"), utilization },
        { payload(R"({"five_hour": {}})"), utilization },
        { payload(R"({"model_scoped": [{"utilization": 12}]})"),
            "Response changed or could not be read (Claude model window)." },
        { payload(R"({"model_scoped": [1, 2]})"), "Claude quota is unavailable." },
        { payload(R"({"extra_usage": {"utilization": 5}})"), "Claude quota is unavailable." },
        // A valid window does not survive a later defect.
        { payload(R"({"five_hour": {"utilization": 5}, "seven_day": {"utilization": 101}})"), utilization },
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.document), c.sentence) << c.document.dump();
}

TEST(ClaudeParser, UtilizationBoundsAreInclusive)
{
    const auto windows
        = ClaudeParser::windows(payload(R"({"five_hour": {"utilization": 0}, "seven_day": {"utilization": 100}})"));
    EXPECT_EQ(windows.at(0).usedPercent, 0);
    EXPECT_EQ(windows.at(1).usedPercent, 100);
}

TEST(ClaudeParser, ShapeRecordsKindsAndFoldsOddNamesIntoOther)
{
    std::map<std::string, std::string> shape;
    const auto limits = json::parse(R"({
        "five_hour": {"utilization": 1, "resets_at": "x", "odd-name": 2},
        "extra_usage": null, "has-hyphen": [1], "spend": "x", "flag": true, "empty": {}
    })");
    for (const auto& [name, value] : limits.items())
        ClaudeParser::quotaShape(shape, name, value);
    EXPECT_EQ(shape,
        (std::map<std::string, std::string> { { "five_hour", "object: resets_at,utilization" },
            { "extra_usage", "null" }, { "other", "array" }, { "spend", "string" }, { "flag", "number or boolean" },
            { "empty", "object: " } }));
}

TEST(ClaudeParser, AnalysisSubsetKeepsOnlyTheAnalysisMembers)
{
    const auto limits = json::parse(R"({"five_hour": {"utilization": 1}, "spend": {"used": 3, "cap": null}})");
    EXPECT_EQ(ClaudeParser::analysisSubset(limits).dump(), R"({"spend":{"cap":null,"used":3}})");
    EXPECT_EQ(ClaudeParser::analysisSubset(json::object()).dump(), "{}");
}

TEST(ClaudeWindowJson, ResetTextIsLeftOutWhenAbsentAndRoundTrips)
{
    const ClaudeWindow bare { "five_hour", 12.5, std::nullopt };
    EXPECT_EQ(json(bare).dump(), R"({"period":"five_hour","usedPercent":12.5})");
    EXPECT_EQ(json(bare).get<ClaudeWindow>(), bare);
    const ClaudeWindow full { "seven_day", 3, "2026-12-16T10:00:00Z" };
    EXPECT_EQ(json(full).get<ClaudeWindow>(), full);
    EXPECT_THROW(json::parse(R"({"period":"x"})").get<ClaudeWindow>(), json::exception);
}
