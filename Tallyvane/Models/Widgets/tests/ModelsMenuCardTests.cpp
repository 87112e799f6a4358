/*
 * Checks the values a provider's menu card shows: its status chip, opacity, empty text, usage
 * columns, pace markers and reset lines. Each test starts from fixture providers or usage windows,
 * changes the fields it cares about and passes them to the card functions with the fixed time kNow
 * and the shared kFormat. Because the time is passed in, expected texts such as "Sun 7:06 PM" can
 * be written out literally. The tests share no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "Tallyvane/Models/Widgets/ModelsMenuCard.h"
#include "Tallyvane/Models/Widgets/tests/ModelsMenuFixtures.h"

namespace tallyvane {
namespace {

using namespace ModelsMenuFixtures;
namespace Card = ModelsMenuCard;

// The first two rows keep a weekly use of 10 %, which would otherwise read "Plenty left", so they
// also prove that the connection and the age of the reading are tested before the usage.
TEST(ModelsMenuCardTest, StatusChipFirstMatchingRule)
{
    struct Case {
        const char* name;
        ModelInsights insights;
        Card::Chip chip;
    };
    auto unconnected = provider(ModelKind::claude(), 10);
    unconnected.connected = false;
    auto stale = provider(ModelKind::claude(), 10);
    stale.observed = at(-3 * kHour);
    // The faster pace reaches 100 % before the reset, and the highest value is also above 90.
    auto capped = provider(ModelKind::claude(), 60);
    // From 60 % to a highest value of 130 % in 48 hours, the remaining 40 points take 40/70 of the
    // time, about 27 h 26 min. Counted from Saturday 3:41 PM that gives the "Sun 7:06 PM" expected
    // below.
    capped.projection = projection(60, 80, 130, 2 * kDay);
    auto close = provider(ModelKind::claude(), 40);
    // The highest projection, 95, stays below 100 but above 90, so the chip warns without naming a
    // time.
    close.projection = projection(40, 80, 95, 2 * kDay);
    auto shortFull = provider(ModelKind::codex(), 70);
    shortFull.shortWindow = usageWindow("5 hours", 90, kHour);
    // A copy of the same provider with only the short window lowered, so the pair pins the limit:
    // 90 still warns, while 89.9 falls through to the weekly rule, where 70 % reads "On pace".
    auto shortAlmost = shortFull;
    shortAlmost.shortWindow->used = 89.9;
    // The projected value decides over the current one.
    auto projectedLow = provider(ModelKind::codex(), 70);
    // The current 70 alone would read "On pace"; the highest projected value of 50 is under 60 and
    // gives "Plenty left".
    projectedLow.projection = projection(70, 40, 50, 2 * kDay);
    // The weekly limit is 60: exactly 60 is "On pace" and 59.9 is "Plenty left". A missing weekly
    // window counts as "On pace", not as 0 % used. The name of a row is printed on failure, since
    // the rows share one assertion.
    for (const auto& c : std::vector<Case> { { "unconnected", unconnected, { "Not connected", ChipTone::warn } },
             { "stale", stale, { "No recent reading", ChipTone::plain } },
             { "capped", capped, { "May hit cap Sun 7:06 PM", ChipTone::warn } },
             { "close", close, { "Close to cap", ChipTone::warn } },
             { "short at 90", shortFull, { "5-hour nearly used", ChipTone::warn } },
             { "short at 89.9", shortAlmost, { "On pace", ChipTone::plain } },
             { "weekly at 60", provider(ModelKind::gemini(), 60), { "On pace", ChipTone::plain } },
             { "weekly at 59.9", provider(ModelKind::gemini(), 59.9), { "Plenty left", ChipTone::good } },
             { "projected 50", projectedLow, { "Plenty left", ChipTone::good } },
             { "no weekly", provider(ModelKind::gemini(), std::nullopt), { "On pace", ChipTone::plain } } })
        EXPECT_EQ(Card::statusChip(c.insights, kNow, kFormat), c.chip) << c.name;
}

TEST(ModelsMenuCardTest, OpacityAndTheTextsOfACardWithoutWindows)
{
    auto unconnected = provider(ModelKind::claude(), std::nullopt);
    unconnected.connected = false;
    auto card = Card::card(unconnected, kNow, kFormat);
    EXPECT_EQ(card.title, "Claude");
    EXPECT_TRUE(card.columns.empty());
    EXPECT_EQ(card.emptyText, "Connect this provider in Settings \u2192 Accounts");
    EXPECT_EQ(card.opacity, 1);

    auto waiting = provider(ModelKind::codex(), std::nullopt);
    // With no reading time at all the provider is still connected, so the card asks for patience
    // instead of a connection, and it is dimmed to 0.7 while the unconnected card above stays at
    // full opacity.
    waiting.observed.reset();
    card = Card::card(waiting, kNow, kFormat);
    EXPECT_EQ(card.emptyText, "Waiting for a usage reading");
    EXPECT_EQ(card.opacity, 0.7);

    card = Card::card(provider(ModelKind::codex(), 30), kNow, kFormat);
    EXPECT_EQ(card.opacity, 1);
    EXPECT_TRUE(card.emptyText.empty());
    // ASSERT rather than EXPECT: the test must stop here if the count is wrong, as the next lines
    // index into the vector.
    ASSERT_EQ(card.columns.size(), 1u);
    EXPECT_EQ(card.columns[0].label, "Weekly");
    EXPECT_EQ(card.columns[0].percent, "30%");
}

TEST(ModelsMenuCardTest, WindowsShownFiveHourThenWeeklyElseTheFirstTwo)
{
    auto both = provider(ModelKind::claude(), 30);
    both.shortWindow = usageWindow("5 hours", 12, kHour);
    // Another window is put at the front of the list to show that list order does not decide the
    // columns when the five-hour and weekly windows exist.
    both.windows.insert(both.windows.begin(), usageWindow("Model:Opus", 5, kDay));
    const auto card = Card::card(both, kNow, kFormat);
    ASSERT_EQ(card.columns.size(), 2u);
    EXPECT_EQ(card.columns[0].label, "5-hour");
    EXPECT_EQ(card.columns[1].label, "Weekly");

    // Neither a weekly nor a five-hour window: the first two, headed by their titles, plain.
    auto other = provider(ModelKind::gemini(), std::nullopt);
    // Three windows go in and two columns come out, in list order, so "Yearly" is dropped.
    other.windows
        = { usageWindow("Daily", 20, 2 * kHour), usageWindow("Monthly", 45, 9 * kDay), usageWindow("Yearly", 1) };
    const auto plain = Card::card(other, kNow, kFormat);
    ASSERT_EQ(plain.columns.size(), 2u);
    for (const auto& [column, title] :
        { std::pair { plain.columns[0], "Daily" }, std::pair { plain.columns[1], "Monthly" } }) {
        EXPECT_EQ(column.label, title);
        EXPECT_EQ(column.marker, std::nullopt);
        EXPECT_EQ(column.help, "");
        EXPECT_EQ(column.reset.trailing, "");
    }
    EXPECT_EQ(plain.columns[0].reset.left, "Resets 5:41 PM");
}

TEST(ModelsMenuCardTest, PaceMarkersAndTheirHelp)
{
    struct Case {
        UsageWindow window;
        std::optional<double> marker;
    };
    // The marker is the elapsed share of the window: 3.5 of 7 days left gives 0.5. It is held
    // between 0 and 1, so 8 days left of a week gives 0 and a reset one minute ago gives 1.
    // Without a reset time, or for a "Daily" window, there is no marker.
    for (const auto& c : std::vector<Case> { { usageWindow("7 days", 40, 3.5 * kDay), 0.5 },
             { usageWindow("Weekly", 40, 8 * kDay), 0.0 }, { usageWindow("5 hours", 40, -60), 1.0 },
             { usageWindow("5-hour", 40, 2.5 * kHour), 0.5 }, { usageWindow("7 days", 40), std::nullopt },
             { usageWindow("Daily", 40, kHour), std::nullopt } })
        EXPECT_EQ(Card::paceMarker(c.window, kNow), c.marker) << c.window.title;
    EXPECT_EQ(Card::paceHelp(0.5), "At an even pace you would be at 50% now");
    EXPECT_EQ(Card::paceHelp(std::nullopt), "");
}

TEST(ModelsMenuCardTest, ResetLines)
{
    EXPECT_EQ(Card::resetTimeText(at(2 * kHour), kNow, kFormat), "5:41 PM");
    // Tomorrow morning: the weekday, not the time.
    EXPECT_EQ(Card::resetTimeText(at(16 * kHour), kNow, kFormat), "Sun");
    // These two moments are one second apart on the same calendar date. The date is therefore
    // added by the time remaining, from exactly six days on, and not by a change of day.
    EXPECT_EQ(Card::resetTimeText(at(6 * kDay - 1), kNow, kFormat), "Fri");
    EXPECT_EQ(Card::resetTimeText(at(6 * kDay), kNow, kFormat), "Fri, Dec 18");

    const auto insights = provider(ModelKind::claude(), 30);
    // A default argument cannot use the local insights, so it builds another provider from the
    // same arguments.
    const auto line = [&](const UsageWindow& w, const ModelInsights& i = provider(ModelKind::claude(), 30)) {
        return Card::resetLine(w, i, kNow, kFormat);
    };
    // Twenty minutes left shows as "0 h". A reset already ten minutes past keeps its clock time,
    // and its hours stop at 0 instead of going negative.
    EXPECT_EQ(line(usageWindow("5 hours", 10, 1'200)), (Card::ResetLine { "Resets 4:01 PM", "0 h" }));
    EXPECT_EQ(line(usageWindow("5 hours", 10, 3 * kHour)).trailing, "3 h");
    EXPECT_EQ(line(usageWindow("5 hours", 10, -600)), (Card::ResetLine { "Resets 3:31 PM", "0 h" }));
    // Weekly: no projection and no past cycle, then the last finished cycle's peak, then the projection.
    EXPECT_EQ(line(*insights.weekly).trailing, "");
    auto withPast = insights;
    // The cycle ended two days ago and its single sample peaks at 77.4, which is shown rounded as
    // 77 %.
    withPast.past.push_back(
        { at(-9 * kDay), at(-2 * kDay), at(-2 * kDay), { { at(-3 * kDay), 77.4, at(-2 * kDay) } } });
    EXPECT_EQ(line(*insights.weekly, withPast).trailing, "last week 77%");
    // The past cycle stays in place, so this shows that a projection takes precedence over it.
    withPast.projection = projection(30, 80, 95, 2 * kDay);
    EXPECT_EQ(line(*insights.weekly, withPast).trailing, "\u2192 80\u201395%");

    UsageWindow textOnly = usageWindow("Daily", 5);
    // A window without a reset date gives an empty line until it has a reset text, which is then
    // shown unchanged.
    EXPECT_EQ(line(textOnly), (Card::ResetLine {}));
    textOnly.resetText = "Resets at midnight";
    EXPECT_EQ(line(textOnly).left, "Resets at midnight");
}

} // namespace
} // namespace tallyvane
