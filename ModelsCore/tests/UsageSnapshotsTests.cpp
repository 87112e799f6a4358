#include <gtest/gtest.h>

#include "ModelsCore/MenuBarChoices.h"
#include "ModelsCore/UsageSnapshots.h"

using namespace tallyvane;
using nlohmann::json;

namespace {
RateLimitWindow window(double used, std::int64_t minutes = 300)
{
    return { used, minutes, dateFromUnixSeconds(1'750'000'000) };
}

UsageSnapshot codex(std::optional<RateLimitWindow> primary, std::optional<RateLimitWindow> secondary)
{
    UsageSnapshot snapshot;
    snapshot.rateLimits = CodexRateLimits { primary, secondary, std::nullopt, std::nullopt, {}, "codex app-server" };
    return snapshot;
}

GeminiUsageItem item(const char* id, double used)
{
    return { id, id, used, std::nullopt };
}
} // namespace

TEST(UsageSnapshot, CodexFractionsAndStatus)
{
    EXPECT_EQ(UsageSnapshot {}.primaryFraction(), -1);
    EXPECT_EQ(UsageSnapshot {}.status(), UsageStatus::unknown);
    EXPECT_DOUBLE_EQ(codex(window(70), std::nullopt).primaryFraction(), 0.7);
    EXPECT_EQ(codex(window(70), std::nullopt).secondaryFraction(), -1);
    EXPECT_EQ(codex(window(70), std::nullopt).status(), UsageStatus::busy);
    EXPECT_EQ(codex(window(70), window(130, 10'080)).status(), UsageStatus::capped);
    EXPECT_EQ(codex(std::nullopt, std::nullopt).status(), UsageStatus::unknown);

    ClaudeUsageSnapshot claude;
    EXPECT_EQ(claude.status(), UsageStatus::unknown);
    claude.rateLimits = ClaudeRateLimits { window(20), window(90, 10'080), std::nullopt, std::nullopt };
    EXPECT_EQ(claude.status(), UsageStatus::high);
}

TEST(GeminiUsageSnapshot, ItemsAndStatus)
{
    GeminiUsageSnapshot snapshot;
    EXPECT_EQ(snapshot.status(), UsageStatus::unknown);
    snapshot.items = { item("daily", 40) };
    EXPECT_EQ(snapshot.currentUsage()->id, "daily");
    EXPECT_FALSE(snapshot.weeklyLimit());
    EXPECT_EQ(snapshot.status(), UsageStatus::normal);
    snapshot.items.push_back(item("other", 10));
    EXPECT_EQ(snapshot.weeklyLimit()->id, "other");
    snapshot.items.push_back(item("weekly-limit", 130));
    EXPECT_EQ(snapshot.weeklyLimit()->id, "weekly-limit");
    EXPECT_EQ(snapshot.status(), UsageStatus::capped);
    snapshot.items = { item("x", -5) };
    EXPECT_EQ(snapshot.status(), UsageStatus::unknown);
    EXPECT_DOUBLE_EQ(item("x", 130).remainingPercent(), 0);
}

TEST(CodexRateLimits, LabelsAndLocalSnapshots)
{
    CodexRateLimits limits { window(0), window(0, 10'080), std::nullopt, std::nullopt, {}, "codex app-server" };
    EXPECT_EQ(limits.sourceLabel(), "Codex app-server");
    EXPECT_EQ(limits.planText(), "Unknown plan");
    limits.sourcePath = "codex oauth wham/usage";
    EXPECT_EQ(limits.sourceLabel(), "ChatGPT OAuth");
    limits.sourcePath = "CODEX APP-SERVER";
    EXPECT_EQ(limits.sourceLabel(), "CODEX APP-SERVER");
    limits.sourcePath = "";
    EXPECT_EQ(limits.sourceLabel(), "");
    limits.sourcePath = "/home/ada/.codex/sessions/rollout.jsonl";
    EXPECT_EQ(limits.sourceLabel(), "Local Codex snapshot");
    EXPECT_TRUE(limits.isEmptyLocalSnapshot());
    limits.planType = "plus";
    EXPECT_EQ(limits.planText(), "plus");
    EXPECT_FALSE(limits.isEmptyLocalSnapshot());
    limits.planType.reset();
    limits.secondary = window(0.5, 10'080);
    EXPECT_FALSE(limits.isEmptyLocalSnapshot());
    limits.secondary.reset();
    EXPECT_FALSE(limits.isEmptyLocalSnapshot());
}

TEST(CodexRateLimitWindows, Split)
{
    const auto minutes
        = [](const std::optional<RateLimitWindow>& w) { return w ? std::optional(w->windowMinutes) : std::nullopt; };
    auto [p1, s1] = CodexRateLimitWindows::split({ window(1, 300), window(2, 10'080), window(3, 60) });
    EXPECT_EQ(minutes(p1), 60);
    EXPECT_EQ(minutes(s1), 10'080);
    auto [p2, s2] = CodexRateLimitWindows::split({ window(1, 300), window(2, 1'440) });
    EXPECT_EQ(minutes(p2), 300);
    EXPECT_EQ(minutes(s2), 1'440);
    auto [p3, s3] = CodexRateLimitWindows::split({ window(1, 10'080) });
    EXPECT_EQ(minutes(p3), std::nullopt);
    EXPECT_EQ(minutes(s3), 10'080);
    auto [p4, s4] = CodexRateLimitWindows::split({ window(1, 300) });
    EXPECT_EQ(minutes(p4), 300);
    EXPECT_EQ(minutes(s4), 300);
    auto [p5, s5] = CodexRateLimitWindows::split({});
    EXPECT_FALSE(p5 || s5);
}

TEST(UsageSnapshotForms, StrictJson)
{
    const json limits = ClaudeRateLimits { window(20), window(90, 10'080), std::nullopt, std::nullopt };
    EXPECT_FALSE(limits.contains("opusWeekly"));
    EXPECT_NO_THROW(limits.get<ClaudeRateLimits>());
    json noWeekly = limits;
    noWeekly.erase("weekly");
    EXPECT_ANY_THROW(noWeekly.get<ClaudeRateLimits>());

    const CodexRateLimits codexLimits { window(5), std::nullopt, CreditBalance { true, false, 12.5 }, "pro",
        dateFromUnixSeconds(1'750'000'000), "codex app-server" };
    EXPECT_EQ(json(codexLimits).get<CodexRateLimits>(), codexLimits);
    EXPECT_ANY_THROW(json::parse(R"({"model":"gpt","tokens":3})").get<ModelUsage>());
    EXPECT_EQ(json::parse(R"({"id":"a","title":"b","tokens":3,"updatedAt":0,"model":"m","cwd":"/"})")
                  .get<ThreadUsage>()
                  .tokens,
        3);
    EXPECT_EQ(codexDataSourceFromRawValue("localFiles"), CodexDataSource::localFiles);
    EXPECT_EQ(title(CodexDataSource::liveOAuth), "Live ChatGPT");
}

TEST(MenuBarChoices, RawValuesAreExactAndPickersKeepDeclarationOrder)
{
    EXPECT_EQ(choiceFromRawValue<MenuBarMetric>("SevenDayUsed"), std::nullopt);
    EXPECT_EQ(choiceFromRawValue<MenuBarMetric>(""), std::nullopt);
    EXPECT_EQ(choiceFromRawValue<MenuBarMetric>("fiveHourAvailable"), MenuBarMetric::fiveHourAvailable);
    EXPECT_EQ(choiceFromRawValue<MenuBarFontSize>("large"), MenuBarFontSize::large);
    std::vector<std::string_view> titles;
    for (const auto metric : allCases<MenuBarMetric>())
        titles.push_back(title(metric));
    EXPECT_EQ(
        titles, (std::vector<std::string_view> { "5-hour used", "5-hour available", "7-day used", "7-day available" }));
    titles.clear();
    for (const auto mode : allCases<MenuBarDisplayMode>())
        titles.push_back(title(mode));
    EXPECT_EQ(titles, (std::vector<std::string_view> { "All", "Lowest", "Warnings", "Icon" }));
    titles.clear();
    for (const auto mode : allCases<MenuBarIconMode>())
        titles.push_back(title(mode));
    EXPECT_EQ(titles, (std::vector<std::string_view> { "Show status icon", "Hide icon" }));
    titles.clear();
    for (const auto style : allCases<MenuBarLabelStyle>())
        titles.push_back(title(style));
    EXPECT_EQ(titles, (std::vector<std::string_view> { "Letters", "Icons" }));
    titles.clear();
    for (const auto size : allCases<MenuBarFontSize>())
        titles.push_back(title(size));
    EXPECT_EQ(titles, (std::vector<std::string_view> { "Small", "Regular", "Large" }));
    EXPECT_EQ(pointSize(MenuBarFontSize::regular), 12);
    EXPECT_EQ(title(ResetDisplayMode::absolute), "Date & time");
    EXPECT_EQ(shortLabel(MenuBarMetric::sevenDayAvailable), "7d");
    EXPECT_EQ(quantityLabel(MenuBarMetric::fiveHourAvailable), "available");
    EXPECT_EQ(kDefaultMenuBarMetric, MenuBarMetric::sevenDayUsed);
}

TEST(MenuBarChoices, MetricValues)
{
    const auto snapshot = codex(window(30), window(120, 10'080));
    EXPECT_EQ(value(MenuBarMetric::fiveHourUsed, snapshot), 30);
    EXPECT_EQ(value(MenuBarMetric::sevenDayAvailable, snapshot), 0);
    EXPECT_EQ(value(MenuBarMetric::fiveHourAvailable, codex(std::nullopt, std::nullopt)), std::nullopt);
    EXPECT_EQ(value(MenuBarMetric::fiveHourUsed, UsageSnapshot {}), std::nullopt);

    const ClaudeRateLimits claude { window(20), window(45, 10'080), std::nullopt, std::nullopt };
    EXPECT_EQ(value(MenuBarMetric::sevenDayAvailable, claude), 55);
    EXPECT_EQ(window(MenuBarMetric::fiveHourUsed, claude)->usedPercent, 20);

    GeminiUsageSnapshot gemini;
    gemini.items = { item("daily", 40) };
    EXPECT_EQ(value(MenuBarMetric::fiveHourUsed, gemini), 40);
    EXPECT_EQ(value(MenuBarMetric::sevenDayUsed, gemini), std::nullopt);
}
