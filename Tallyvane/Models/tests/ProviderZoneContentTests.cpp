/*
 * Checks what a provider's zone shows for a given usage card: its badge, tiles, placeholders,
 * warning and detail lines. The helpers build a healthy Codex card, and each test changes only the
 * fields it is about before it makes the content. The tile tests go one level down, from a single
 * balance to its figure, bar fill, marker and spoken text. Locale, time zone and dates are fixed
 * so that whole strings can be compared.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Tallyvane/Models/ProviderZoneContent.h"

namespace tallyvane {
namespace {

const ModelTimeFormat kZoneUS { QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
// 2026-12-12 15:41 UTC.
const Date kZoneNow = dateFromUnixSeconds(1'797'090'060);

// With a figure, the balance gets percentages and reset texts; without one, only the texts that
// say nothing was reported. Tests tell the two shapes apart by the missing used percentage.
BalanceDisplay balanceOf(const char* title, std::optional<double> used, std::optional<double> elapsed = std::nullopt)
{
    BalanceDisplay balance;
    balance.title = title;
    if (used) {
        balance.usedPercent = used;
        // Remaining stops at zero while used and progress do not: 104 used gives 0 remaining and a
        // progress of 1.04. The tile tests rely on this to check the limits of the bar.
        balance.remainingPercent = std::max(0.0, 100 - *used);
        balance.progress = *used / 100;
        balance.detailText = "Resets 4:41 PM";
        balance.detailHelpText = "Resets Dec 12, 2026, 4:41 PM";
    } else {
        balance.detailText = "Reset not reported";
        balance.availabilityMessage = "Not reported by Codex";
    }
    balance.elapsedProgress = elapsed;
    return balance;
}

// A connected Codex card with a fresh reading of both windows.
ProviderCardModel codexCard()
{
    ProviderCardModel card;
    card.id = ProviderKind::codex;
    card.accountKey = "codex";
    card.name = "Codex";
    card.configured = true;
    card.status = UsageStatus::normal;
    card.hasData = true;
    // Only the five-hour balance has an elapsed share; the weekly one has none.
    card.primary = balanceOf("5-hour", 30, 0.5);
    card.secondary = balanceOf("Weekly", 12);
    card.connectionText = "ChatGPT subscription \u00b7 your sign-in";
    card.updatedText = "3:40 PM";
    card.readingQuality = ProviderReadingQuality::freshLive("Your Codex sign-in");
    card.operationalStatus = ProviderOperationalStatus::unchecked(ProviderKind::codex);
    return card;
}

TEST(ProviderZoneContentTest, BadgeTilesAndPlaceholderByCardState)
{
    // An empty optional means that the zone must not show that text at all, which is not the same
    // as an empty string.
    struct Case {
        const char* name;
        std::function<void(ProviderCardModel&)> change;
        std::optional<std::string> badge;
        std::size_t tiles;
        std::optional<std::string> placeholder;
        std::optional<std::string> overviewPlaceholder;
        std::optional<std::string> overviewWarning;
    };
    const std::vector<Case> cases {
        { "current", [](auto&) {}, std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt },
        { "not connected, numbers hidden",
            [](auto& c) {
                // The balances keep their figures here, so the zero tiles come from the card's
                // state and not from missing numbers.
                c.configured = false;
                c.readingQuality = ProviderReadingQuality::notConfigured();
            },
            "Connect", 0, "Pair it first", "No connected account", "Not connected" },
        { "connected without a reading",
            [](auto& c) {
                // Both balances are emptied as well. In the "weekly only" case below just one is,
                // which costs one tile and brings up neither a badge nor a placeholder.
                c.hasData = false;
                c.primary = balanceOf("5-hour", std::nullopt);
                c.secondary = balanceOf("Weekly", std::nullopt);
                c.readingQuality = ProviderReadingQuality::unavailable();
            },
            "No reading", 0, "Waiting for a usage reading", "Waiting for reading", "Not refreshed" },
        { "weekly only", [](auto& c) { c.primary = balanceOf("5-hour", std::nullopt); }, std::nullopt, 1, std::nullopt,
            std::nullopt, std::nullopt },
        { "stale", [](auto& c) { c.readingQuality = ProviderReadingQuality::lastGood(kZoneNow); }, "Reading stale", 2,
            std::nullopt, std::nullopt, "Last good" },
        { "incident", [](auto& c) { c.operationalStatus.severity = ProviderStatusSeverity::partialOutage; },
            "Service notice", 2, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new card, so no change leaks into the next one.
        auto card = codexCard();
        c.change(card);
        EXPECT_EQ(ProviderZoneContent::statusBadge(card), c.badge);
        // The message is passed in every case but may only appear as the placeholder of the card
        // that is not connected.
        const auto zone = ProviderZoneContent::make(card, { .unconfiguredMessage = "Pair it first" }, kZoneUS);
        EXPECT_EQ(zone.showsBadgeIcon, c.badge.has_value());
        // Without a badge, the visible text is "Details" and the spoken one "details" in lower
        // case; with a badge, both use the badge text unchanged.
        EXPECT_EQ(zone.disclosureText, c.badge.value_or("Details"));
        EXPECT_EQ(zone.accessibleLabel, "Codex " + c.badge.value_or("details"));
        EXPECT_EQ(zone.tiles.size(), c.tiles);
        EXPECT_EQ(zone.overviewTiles.size(), c.tiles);
        EXPECT_EQ(zone.placeholder, c.placeholder);
        EXPECT_EQ(zone.overviewPlaceholder, c.overviewPlaceholder);
        EXPECT_EQ(zone.overviewWarning, c.overviewWarning);
        for (const auto& tile : zone.overviewTiles)
            EXPECT_FALSE(tile.resetLine);

        // The compact header drops the badge text but keeps its icon, so a problem can still be
        // noticed.
        const auto compact = ProviderZoneContent::make(card, { .compactHeader = true }, kZoneUS);
        EXPECT_EQ(compact.disclosureText, "Details");
        EXPECT_EQ(compact.showsBadgeIcon, c.badge.has_value());
    }
}

TEST(ProviderZoneContentTest, DetailLinesListBothBalancesAndTheCardsTexts)
{
    auto card = codexCard();
    // Without a figure, the detail line takes the availability message and not "Reset not
    // reported".
    card.primary = balanceOf("5-hour", std::nullopt);
    card.readingQuality = ProviderReadingQuality::lastGood(kZoneNow - Seconds(3'600));
    card.operationalStatus.severity = ProviderStatusSeverity::majorOutage;
    card.message = "The usage endpoint did not answer.\nSeven Day Opus: 41%";
    const auto zone = ProviderZoneContent::make(card, {}, kZoneUS);
    // The order matters as well as the content. The weekly balance gives two lines, its detail and
    // its help text, and the message stays one entry in spite of its line break.
    const std::vector<std::string> lines {
        "5-hour: Not reported by Codex",
        "Weekly: Resets 4:41 PM",
        "Resets Dec 12, 2026, 4:41 PM",
        "Last good: 2:41 PM \u00b7 3:40 PM",
        "Source: ChatGPT subscription \u00b7 your sign-in",
        card.operationalStatus.explanation(),
        "The usage endpoint did not answer.\nSeven Day Opus: 41%",
    };
    EXPECT_EQ(zone.detailLines, lines);
    EXPECT_EQ(zone.overviewHelp, "Last good: 2:41 PM \u00b7 3:40 PM");

    // A normal service status and an empty message each remove one line, which takes the seven
    // down to five.
    card.operationalStatus.severity = ProviderStatusSeverity::operational;
    card.message = "";
    EXPECT_EQ(ProviderZoneContent::make(card, {}, kZoneUS).detailLines.size(), 5u);
}

TEST(ProviderZoneContentTest, TileFigureFillAndElapsedMarker)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> used;
        std::optional<double> elapsed;
        bool available;
        const char* value;
        double fill;
        std::optional<double> marker;
    };
    // When available is set, the figure and the marker are both turned round: 30 used shows 70%,
    // and 0.25 elapsed puts the marker at 0.75. Fill and marker are kept within 0 and 1 but the
    // text is not, so 104 reads 104% on a full bar. An elapsed share of -0.1 is first raised to 0
    // and then turned into 1. One that is not a number gives no marker.
    for (const auto& c : std::vector<Case> {
             { 30, 0.5, true, "70%", 0.7, 0.5 },
             { 30, 0.25, false, "30%", 0.3, 0.25 },
             { 30, 0.25, true, "70%", 0.7, 0.75 },
             { 104, 1.4, false, "104%", 1, 1 },
             { 104, -0.1, true, "0%", 0, 1 },
             { std::nullopt, std::nullopt, false, "--", 0, std::nullopt },
             { -5, nan, false, "-5%", 0, std::nullopt },
         }) {
        SCOPED_TRACE(c.value);
        const auto tile = BalanceTileContent::make(balanceOf("Weekly", c.used, c.elapsed), c.available, false);
        EXPECT_EQ(tile.valueText, c.value);
        EXPECT_DOUBLE_EQ(tile.fill, c.fill);
        EXPECT_EQ(tile.marker, c.marker);
    }

    const auto tile = BalanceTileContent::make(balanceOf("5-hour", 42, 0.6), false, false);
    // 42% used against 60% elapsed is what makes usage "behind".
    EXPECT_EQ(tile.accessibleValue,
        "42% used. Resets 4:41 PM. 60% of this period has elapsed. Usage is behind elapsed time.");
    EXPECT_EQ(tile.resetLine, "Resets 4:41 PM");
    const auto empty = BalanceTileContent::make(balanceOf("5-hour", std::nullopt), false, false);
    // The trailing space is part of the text when no sentence about elapsed time follows.
    EXPECT_EQ(empty.accessibleValue, "Unavailable used. Reset not reported. ");
    // Only the first sentence is compared; it is 15 characters long with its space.
    EXPECT_EQ(BalanceTileContent::make(balanceOf("5-hour", 42), true, false).accessibleValue.substr(0, 15),
        "58% available. ");

    auto compact = balanceOf("5-hour", 42);
    // A compact detail takes the place of the normal detail text in the reset line.
    compact.compactDetail = "Resets in 1h 0m";
    EXPECT_EQ(BalanceTileContent::make(compact, false, false).resetLine, "Resets in 1h 0m");

    // The offsets fit a marker two units wide, centred on its position and kept inside the bar.
    // Position 0.5 of 100 gives 50 - 1 = 49, 1 would give 99 and is held at 98, and 0.005 would
    // give -0.5 and is raised to 0. A bar narrower than the marker gives 0.
    for (const auto& [position, width, offset] : std::vector<std::tuple<double, double, double>> {
             { 0, 100, 0 }, { 1, 100, 98 }, { 0.5, 100, 49 }, { 0.005, 100, 0 }, { 1, 1, 0 } })
        EXPECT_EQ(BalanceTileContent::markerOffset(position, width), offset) << position << " " << width;
}

TEST(ProviderZoneContentTest, AccountLabelKeysTheCards)
{
    auto card = codexCard();
    EXPECT_EQ(card.accountLabel(), "codex");
    // The account key comes first. Without it the label follows the provider id, not the card's
    // name, which is still "Codex" here.
    card.id = ProviderKind::muse;
    card.accountKey.reset();
    EXPECT_EQ(card.accountLabel(), "Muse");
}

} // namespace
} // namespace tallyvane
