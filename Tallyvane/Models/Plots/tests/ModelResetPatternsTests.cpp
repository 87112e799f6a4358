/*
 * Turns small sets of quota readings into reset cycles and checks the sections they form, how many
 * cycles a section shows or folds away, and the texts of a peak bar. The tests feed rows with
 * known resets to ModelResetPatterns and read titles and cycle lists back from its sections. The
 * bar texts are checked apart, on a hand-made peak. Times are hours after a fixed UTC start, so
 * expected texts do not depend on the machine's time zone.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/Plots/ModelResetPatterns.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

// `count` five-hour cycles of Codex, one reading each, resetting 5 h apart up to hour 5 × count.
std::vector<QuotaObservation> cyclesOf(const std::string& provider, const std::string& window, int count)
{
    std::vector<QuotaObservation> rows;
    // Each reading comes one hour before its own reset: i = 3 is observed at 14 h with 15 % used
    // and resets at 15 h.
    for (int i = 1; i <= count; ++i)
        rows.push_back(reading(provider, window, 5.0 * i - 1, 5.0 * i, 5.0 * i));
    return rows;
}

TEST(ModelResetPatterns, ShowsTheNewestEightAndGroupsTheRest)
{
    struct Case {
        int cycles;
        std::size_t shown;
        std::size_t earlier;
        const char* title;
    };
    // 12 cycles pass the limit of eight by four; 8 just fill it, so the group and its title are
    // empty; 9 is the first count that needs the group.
    for (const auto& c : { Case { 12, 8, 4, "Earlier observed cycles (4)" }, Case { 8, 8, 0, "" },
             Case { 9, 8, 1, "Earlier observed cycles (1)" } }) {
        const ModelResetPatterns patterns { cyclesOf("Codex", "5 hours", c.cycles), { ModelKind::codex() }, at(0),
            usFormat() };
        const auto sections = patterns.sections();
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].title, "Codex · 5-hour window");
        EXPECT_EQ(sections[0].shown.cycles.size(), c.shown);
        EXPECT_EQ(sections[0].earlier.cycles.size(), c.earlier);
        EXPECT_EQ(sections[0].earlierTitle(), c.title);
        // Newest first; the group holds the oldest.
        EXPECT_EQ(sections[0].shown.cycles.front().reset, at(5.0 * c.cycles));
        // With 8 cycles the group is empty, and back() on an empty vector is undefined.
        if (c.earlier > 0) {
            EXPECT_EQ(sections[0].earlier.cycles.back().reset, at(5));
        }
    }
}

TEST(ModelResetPatterns, OrdersByKindThenStoredWindowNameAndSkipsOtherProviders)
{
    const TwoClaudeAccounts accounts;
    // The 7-day row goes in ahead of the 5-hour one, so the expected order cannot come from the
    // order of the rows.
    auto rows = cyclesOf("Codex", "7 days", 1);
    for (const auto& row : cyclesOf("Codex", "5 hours", 1))
        rows.push_back(row);
    for (const auto& row : cyclesOf("Claude · Work", "7 days", 2))
        rows.push_back(row);
    for (const auto& row : cyclesOf("Claude · Home", "7 days", 1))
        rows.push_back(row);
    // Home has rows but is not asked for, and Gemini is asked for but has no rows: neither gives a
    // section.
    const ModelResetPatterns patterns { rows, { ModelKind { "claude.work" }, ModelKind::codex(), ModelKind::gemini() },
        at(0), usFormat() };
    std::vector<std::string> titles;
    for (const auto& section : patterns.sections())
        titles.push_back(section.title);
    EXPECT_EQ(titles,
        (std::vector<std::string> { "Claude · Work · 7-day window", "Codex · 5-hour window", "Codex · 7-day window" }));
    EXPECT_TRUE(patterns.hasPeaks());

    // A reading without a reset belongs to no cycle, so it makes neither a peak nor a section.
    const ModelResetPatterns none { { reading("Codex", "7 days", 1, 10) }, { ModelKind::codex() }, at(0), usFormat() };
    EXPECT_FALSE(none.hasPeaks());
    EXPECT_TRUE(none.sections().empty());
    EXPECT_TRUE((ModelResetPatterns { rows, {}, at(0), usFormat() }).sections().empty());
}

TEST(ModelResetPatterns, PeakBarTexts)
{
    ModelPeakBars bars { ModelKind::codex(), {}, at(14), usFormat() };
    // The minute is rounded, not cut: 14:29:30 reads 2:30 PM, and one second less, below, reads
    // 2:29 PM.
    auto peak = QuotaResetPeak { "Codex", "7 days", at(14) + Seconds(29 * 60 + 30), 87.6, at(13), at(14), 1 };
    EXPECT_EQ(bars.header(peak), "Current cycle · resets Dec 7, 2:30 PM");
    peak.reset = at(14) + Seconds(29 * 60 + 29);
    EXPECT_EQ(bars.header(peak), "Current cycle · resets Dec 7, 2:29 PM");
    // A reset at the very moment is over.
    peak.reset = at(14.5);
    bars.now = at(14.5);
    EXPECT_EQ(bars.header(peak), "Reset Dec 7, 2:30 PM");
    EXPECT_EQ(ModelPeakBars::peakText(peak), "88%");
    EXPECT_EQ(ModelPeakBars::accessibilityValue(peak), "88 percent");
    EXPECT_EQ(bars.accessibilityLabel(peak), "Codex 7 days highest observed usage");
    EXPECT_EQ(bars.footer(peak), "Observed Dec 7, 2026, 1:00 PM – Dec 7, 2026, 2:00 PM · 1 reading");
}

} // namespace
