/*
 * Checks the texts a provider's capacity card derives from its limit summary and state flags.
 * Small helpers build a Codex card with a fixed current time and a US format, so a test varies
 * just the readings and flags it cares about. The cases cover cards without a figure, cards with
 * several equally tight limits, and the rounding of the figure.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/Plots/ModelCapacityButton.h"
#include "Tallyvane/Models/Plots/tests/PlotTestSupport.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

using namespace tallyvane;
using namespace tallyvane::plottest;

namespace {

// The summary starts out as not needing an update; a test that wants a stale one sets that flag
// afterwards.
CapacitySummary summaryOf(std::vector<QuotaObservation> limits, std::set<std::string> missing = {})
{
    return { std::move(limits), false, std::move(missing) };
}

// The clock stands at hour 10, which the countdowns are measured from, and the message is the
// fallback reason when no earlier window is missing.
ModelCapacityButton card(CapacitySummary summary, bool enabled = true, bool configured = true, bool selected = false)
{
    return { { ModelKind::codex(), std::move(summary), enabled, configured, "No reading yet" }, selected, at(10), {},
        usFormat() };
}

TEST(ModelCapacityButton, SaysWhyNoFigureIsShown)
{
    const auto limits = summaryOf({ reading("Codex", "7 days", 9, 40, 20) });
    struct Case {
        const char* name;
        ModelCapacityButton card;
        const char* status;
        const char* reason;
    };
    CapacitySummary stale = limits;
    stale.needsUpdate = true;
    // The first four cases hold a usable limit at 40 percent, so it is the flags that suppress the
    // figure. A missing window replaces the item's own message as the reason, and an empty list
    // reads as needing an update even with the stale flag unset.
    const Case cases[] {
        { "off", card(limits, false), "Updates off", "No reading yet" },
        { "off, window missing", card(summaryOf(limits.limits, { "5 hours" }), false), "Updates off",
            "An earlier limit was not returned" },
        { "not connected", card(limits, true, false), "Not connected", "No reading yet" },
        { "needs update", card(stale), "Needs update", "No reading yet" },
        { "no limits", card(summaryOf({})), "Needs update", "No reading yet" },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.card.isReady()) << c.name;
        EXPECT_EQ(c.card.figure(), "—") << c.name;
        EXPECT_EQ(c.card.status(), c.status) << c.name;
        EXPECT_EQ(c.card.reason(), c.reason) << c.name;
        EXPECT_TRUE(c.card.limits().empty()) << c.name;
        EXPECT_FALSE(c.card.checked()) << c.name;
        EXPECT_EQ(c.card.accessibilityValue(), std::string(c.status) + ". " + c.reason) << c.name;
    }
}

TEST(ModelCapacityButton, ListsEveryBindingLimitWithItsCountdown)
{
    auto unobserved = reading("Codex", "Model:Spark", 0, 10);
    unobserved.observedAt.reset();
    // The tightest limit leaves 100 - 62 = 38 percent. The 5-hour limit differs by just 0.00005
    // and counts as equally tight, while Daily at 61.9 does not. The missing Weekly window gives
    // no reason here, because the card is ready.
    const auto ready
        = card(summaryOf({ reading("Codex", "7 days", 9, 62, 12), reading("Codex", "5 hours", 8, 61.99995, 11),
                             reading("Codex", "Daily", 8, 61.9, 30) },
                   { "Weekly" }),
            true, true, true);
    ASSERT_TRUE(ready.isReady());
    EXPECT_EQ(ready.figure(), "38%");
    EXPECT_EQ(ready.status(), "available");
    const auto limits = ready.limits();
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0].window, "7-day window");
    EXPECT_EQ(limits[1].window, "5-hour window");
    EXPECT_EQ(limits[0].countdown, ModelWindowStyle::resetCountdown(ready.item.summary.limits[0], at(10), usFormat()));
    EXPECT_EQ(ready.checked(), "Checked 9:00 AM");
    EXPECT_FALSE(ready.reason());
    EXPECT_EQ(ready.accessibilityValue(),
        "38 percent available in the tightest reported limit. 7-day window, " + limits[0].countdown
            + "; 5-hour window, " + limits[1].countdown + ", selected");
    EXPECT_EQ(ready.accessibilityLabel(), "Codex usage history");
    EXPECT_EQ(ready.toolTip(), "Show Codex history and observed reset cycles");

    // The "Checked" line follows the summary's first limit, bound or not.
    const auto firstUnobserved = card(summaryOf({ unobserved, reading("Codex", "7 days", 9, 62, 12) }));
    EXPECT_FALSE(firstUnobserved.checked());
}

TEST(ModelCapacityButton, FigureRoundsHalvesToEvenAndIsNotClamped)
{
    // The figure is 100 minus use: 99.5 leaves 0.5, which rounds to 0, and 98.5 leaves 1.5, which
    // rounds to 2. Use of 104 gives -4, so overuse stays visible.
    for (const auto& [used, figure] : std::vector<std::pair<double, std::string>> {
             { 99.5, "0%" }, { 98.5, "2%" }, { 61.6, "38%" }, { 104, "-4%" } }) {
        const auto c = card(summaryOf({ reading("Codex", "7 days", 9, used, 12) }));
        EXPECT_EQ(c.figure(), figure) << used;
        const std::string phrase = figure.substr(0, figure.size() - 1) + " percent available";
        // A reverse search limited to position 0 is a prefix test; the rest of the spoken text,
        // with its countdown, is left out of the comparison.
        EXPECT_EQ(c.accessibilityValue().rfind(phrase, 0), 0u) << used;
    }
}

} // namespace
