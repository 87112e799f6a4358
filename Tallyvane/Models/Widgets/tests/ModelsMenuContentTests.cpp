/*
 * Checks how menu content is derived from provider records: which providers are shown and in what
 * order, which times the footer and the reading list take, and how coming window resets turn into
 * merged, sorted rows. The tests build records with the shared fixtures, which count times from
 * one fixed instant, so results do not depend on the wall clock. Expected values are whole lists
 * or whole events, so order and wording are checked together.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/Widgets/ModelResetEvent.h"
#include "Tallyvane/Models/Widgets/ModelsMenuContent.h"
#include "Tallyvane/Models/Widgets/tests/ModelsMenuFixtures.h"

namespace tallyvane {
namespace {

using namespace ModelsMenuFixtures;

// Reduces the shown records to their raw kind strings, so a failed order check prints names
// instead of pointers. The pointers are followed here, so the records must still be alive.
std::vector<std::string> kindsOf(const std::vector<const ModelInsights*>& shown)
{
    std::vector<std::string> kinds;
    for (const auto* insights : shown)
        kinds.push_back(insights->kind.rawValue);
    return kinds;
}

TEST(ModelsMenuContentTest, ShownProvidersByProjectedThenCurrentUse)
{
    // A switched-off provider is left out altogether; its 99 would otherwise put it first.
    auto off = provider({ "claude.team" }, 99);
    off.enabled = false;
    // Projected to 95 at reset though only 40 used now: before 70 used and projected to 80.
    auto codex = provider(ModelKind::codex(), 40);
    codex.projection = projection(40, 60, 95, 2 * kDay);
    auto claude = provider(ModelKind::claude(), 70);
    claude.projection = projection(70, 75, 80, 2 * kDay);
    // A projection without values falls back to the weekly use.
    auto gemini = provider(ModelKind::gemini(), 81);
    gemini.projection = projection(81, 0, 0, 2 * kDay);
    gemini.projection->averageAtReset.reset();
    gemini.projection->recentAtReset.reset();
    auto none = provider({ "claude.home" }, std::nullopt);
    // The expected keys are 95 for codex (the higher of 60 and 95), 81 for gemini, 80 for claude
    // and none for claude.home, which starts first here and must end last.
    const std::vector all { none, claude, off, codex, gemini };
    EXPECT_EQ(kindsOf(ModelsMenuContent::shownInsights(all)),
        (std::vector<std::string> { "codex", "gemini", "claude", "claude.home" }));

    // Equal keys keep the list's order, and providers with neither key come last.
    const std::vector ties { provider(ModelKind::codex(), std::nullopt), provider(ModelKind::claude(), 50),
        provider({ "claude.team" }, 50), provider(ModelKind::gemini(), 50) };
    EXPECT_EQ(kindsOf(ModelsMenuContent::shownInsights(ties)),
        (std::vector<std::string> { "claude", "claude.team", "gemini", "codex" }));
}

TEST(ModelsMenuContentTest, FooterTimeAndReadingTimes)
{
    ModelReadings readings;
    EXPECT_EQ(ModelsMenuContent::footerTime(readings), std::nullopt);
    readings["codex"] = { {}, at(-600), at(-5), true };
    // Without an observed time this reading cannot set the footer, but its read time still counts
    // in readingTimes.
    readings["gemini"] = { {}, std::nullopt, at(-1), true };
    readings["claude"] = { {}, at(-300), at(-200), true };
    // The observed time, not when it was read.
    EXPECT_EQ(ModelsMenuContent::footerTime(readings), at(-300));
    EXPECT_EQ(ModelsMenuContent::readingTimes(readings), (std::vector<Date> { at(-200), at(-5), at(-1) }));
}

TEST(ModelsMenuContentTest, ResetEventsMergeWindowsOfOneFiveMinuteSlot)
{
    // 12:03:00 and 12:06:20 share the 12:05 slot; 12:02:20 and 12:02:40 fall into 12:00 and 12:05.
    const double noonOffset = 1'797'076'800 + kDay - unixSeconds(kNow); // tomorrow 12:00:00 UTC
    auto claude = provider(ModelKind::claude(), std::nullopt);
    // Only two of these four windows reach a row: one resets exactly now and one has no reset
    // time. The other two merge, and the row takes the later reset, 12:06:20, rounded to 12:06.
    claude.windows = { usageWindow("7 days", 40, noonOffset + 180), usageWindow("Model:Opus", 12, noonOffset + 380),
        usageWindow("5 hours", 7, 0), usageWindow("Daily", 3) };
    claude.projection = projection(40, 80, 95, noonOffset + 180);
    auto codex = provider(ModelKind::codex(), std::nullopt);
    // Only 20 seconds apart, but on either side of the slot border at 12:02:30, so they stay two
    // rows.
    codex.windows = { usageWindow("5 hours", 62.4, noonOffset + 140), usageWindow("Monthly", 20, noonOffset + 160) };
    // With a reading three hours old, the expected rows mark the percentages as last known.
    codex.observed = at(-3 * kHour);
    codex.projection = projection(40, 80, 95, noonOffset + 180);

    const auto events = resetEvents({ claude, codex });
    ASSERT_EQ(events.size(), 3u);
    const Date noon = at(noonOffset);
    EXPECT_EQ(events[0],
        (ModelResetEvent { ModelKind::codex(), "Codex 5-hour window resets", "62% (last)", noon + Seconds(120) }));
    EXPECT_EQ(
        events[1], (ModelResetEvent { ModelKind::codex(), "Codex Monthly resets", "20% (last)", noon + Seconds(180) }));
    EXPECT_EQ(events[2],
        (ModelResetEvent { ModelKind::claude(), "Claude weekly + Opus model reset", "40% / 12% \u2192 80\u201395%",
            noon + Seconds(360) }));
    EXPECT_EQ(events[2].id(), "claudeClaude weekly + Opus model reset" + secondsText(noon + Seconds(360)));
    EXPECT_TRUE(events[2].id().ends_with(".0"));

    // The live Codex windows carry the tool's name in their titles; the row names the provider once.
    auto live = provider(ModelKind::codex(), std::nullopt);
    live.windows = { usageWindow("codex \u00b7 5 hours", 30, noonOffset + 140),
        usageWindow("codex \u00b7 1 week", 50, noonOffset + 86'400) };
    std::vector<std::string> titles;
    for (const auto& event : resetEvents({ live }))
        titles.push_back(event.title);
    EXPECT_EQ(titles, (std::vector<std::string> { "Codex 5-hour window resets", "Codex weekly resets" }));

    EXPECT_TRUE(resetEvents({}).empty());
    EXPECT_TRUE(resetEvents({ provider(ModelKind::gemini(), std::nullopt) }).empty());
}

} // namespace
} // namespace tallyvane
