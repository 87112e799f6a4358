/*
 * Turns one provider card into the texts and bar figures a zone displays.
 * ProviderZoneContent::make takes the header from statusBadge and the balances from
 * visibleBalances, then runs each balance through BalanceTileContent::make twice, in full for the
 * card and condensed for the overview row. Everything is worked out from the arguments and nothing
 * is kept between calls, so a changed card needs a new make.
 */
#include "Tallyvane/Models/ProviderZoneContent.h"

#include <algorithm>
#include <cmath>

#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane {

BalanceTileContent BalanceTileContent::make(const BalanceDisplay& balance, bool showsAvailable, bool condensed)
{
    // The chosen share feeds the text, the fill and the accessible value alike. 42 fills 0.42 of
    // the bar, and 130 stops at a full one.
    const auto value = showsAvailable ? balance.remainingPercent : balance.usedPercent;
    BalanceTileContent tile;
    tile.title = balance.title;
    tile.valueText = value ? ModelTexts::percentText(*value) : "--";
    // NaN fails the comparison and fills nothing.
    tile.fill = value && *value > 0 ? std::min(*value / 100, 1.0) : 0;
    // NaN would pass through the clamp, so a progress that is not finite leaves the tile without a
    // marker.
    if (balance.elapsedProgress && std::isfinite(*balance.elapsedProgress)) {
        const double elapsed = std::clamp(*balance.elapsedProgress, 0.0, 1.0);
        tile.marker = showsAvailable ? 1 - elapsed : elapsed;
    }
    tile.paceText = balance.paceText();
    if (!condensed)
        tile.resetLine = balance.compactDetail.value_or(balance.detailText);
    tile.resetHelp = balance.detailText;
    tile.accessibleValue = (value ? ModelTexts::percentText(*value) : "Unavailable")
        + (showsAvailable ? " available. " : " used. ") + balance.detailText + ". " + tile.paceText;
    return tile;
}

double BalanceTileContent::markerOffset(double position, double width)
{
    // Centres the marker on its position, then holds it inside the bar: at width 100, position 0.5
    // gives 49, 0 gives 0 and 1 gives 98. The inner max keeps the right limit from going negative
    // on bars narrower than 2.
    return std::min(std::max(width - 2, 0.0), std::max(position * width - 1, 0.0));
}

std::vector<BalanceDisplay> ProviderZoneContent::visibleBalances(const ProviderCardModel& card)
{
    std::vector<BalanceDisplay> balances;
    if (!card.configured)
        return balances;
    // usedPercent decides here even when the tiles show the available share.
    for (const auto* balance : { &card.primary, &card.secondary })
        if (balance->usedPercent)
            balances.push_back(*balance);
    return balances;
}

std::optional<std::string> ProviderZoneContent::statusBadge(const ProviderCardModel& card)
{
    // The first match wins, so a card without data is not called stale, and an incident shows only
    // when the reading itself raises no badge.
    if (!card.configured)
        return "Connect";
    if (!card.hasData)
        return "No reading";
    if (!card.readingQuality.hasReading())
        return "Reading stale";
    if (card.operationalStatus.isIncident())
        return "Service notice";
    return std::nullopt;
}

ProviderZoneContent ProviderZoneContent::make(
    const ProviderCardModel& card, const Options& options, const ModelTimeFormat& format)
{
    ProviderZoneContent zone;
    const auto badge = statusBadge(card);
    zone.showsBadgeIcon = badge.has_value();
    // A compact header drops the badge's words, but the icon and the accessible label still carry
    // it.
    zone.disclosureText = options.compactHeader ? "Details" : badge.value_or("Details");
    zone.accessibleLabel = card.name + " " + badge.value_or("details");

    const auto balances = visibleBalances(card);
    for (const auto& balance : balances)
        zone.tiles.push_back(BalanceTileContent::make(balance, options.showsAvailable, false));
    if (balances.empty())
        zone.placeholder = card.configured ? card.waitingText : options.unconfiguredMessage;

    // Both balances get a line here, also one without a figure that visibleBalances leaves out.
    for (const auto* balance : { &card.primary, &card.secondary }) {
        zone.detailLines.push_back(balance->title + ": " + balance->availabilityMessage.value_or(balance->detailText));
        if (balance->detailHelpText)
            zone.detailLines.push_back(*balance->detailHelpText);
    }
    const auto shortTime = [&format](Date date) { return format.shortTime(date); };
    const std::string quality = card.readingQuality.detailText(shortTime) + " \u00b7 " + card.updatedText;
    zone.detailLines.push_back(quality);
    zone.detailLines.push_back("Source: " + card.connectionText);
    if (card.operationalStatus.isIncident())
        zone.detailLines.push_back(card.operationalStatus.explanation());
    if (card.message && !card.message->empty())
        zone.detailLines.push_back(*card.message);

    zone.overviewHelp = quality;
    for (const auto& balance : balances)
        zone.overviewTiles.push_back(BalanceTileContent::make(balance, options.showsAvailable, true));
    if (balances.empty())
        zone.overviewPlaceholder = card.configured ? "Waiting for reading" : "No connected account";
    // Depends on the reading alone, so an unconnected card without a reading gets the warning
    // beside its placeholder.
    if (!card.readingQuality.hasReading())
        zone.overviewWarning = card.readingQuality.badgeText();
    return zone;
}

} // namespace tallyvane
