#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/ProviderCardModel.h"

namespace tallyvane {

// What one balance tile shows: the figure, the bar and its elapsed marker, the reset line.
struct BalanceTileContent {
    std::string title;
    // The shown share (available or used) as "42%", "--" without one.
    std::string valueText;
    // The bar's filled share, 0...1.
    double fill = 0;
    // Where the elapsed marker stands along the bar, 0...1; counts down from the right when the
    // available share is shown.
    std::optional<double> marker;
    // The bar's help text.
    std::string paceText;
    // The reset line under the bar; none when condensed.
    std::optional<std::string> resetLine;
    std::string resetHelp;
    std::string accessibleValue;

    static BalanceTileContent make(const BalanceDisplay& balance, bool showsAvailable, bool condensed);
    // The marker's left edge on a bar `width` wide: 2 wide, never past either end.
    static double markerOffset(double position, double width);
};

// What one provider zone shows, in its full card and in its one-line overview row.
struct ProviderZoneContent {
    static constexpr const char* kDefaultUnconfiguredMessage = "Connect this provider in Settings \u2192 Accounts";

    struct Options {
        bool showsAvailable = false;
        std::string unconfiguredMessage = kDefaultUnconfiguredMessage;
        bool compactHeader = false;
    };

    // The card header: the warning icon stands before the label whenever there is a badge.
    bool showsBadgeIcon = false;
    std::string disclosureText;
    std::string accessibleLabel;
    // The balance tiles, or the text in their place.
    std::vector<BalanceTileContent> tiles;
    std::optional<std::string> placeholder;
    // The details panel's lines; a message keeps its own line feeds.
    std::vector<std::string> detailLines;

    // The overview row.
    std::string overviewHelp;
    std::vector<BalanceTileContent> overviewTiles;
    std::optional<std::string> overviewPlaceholder;
    // The warning icon with its label, while the reading is not current.
    std::optional<std::string> overviewWarning;

    static ProviderZoneContent make(
        const ProviderCardModel& card, const Options& options, const ModelTimeFormat& format);

    // No balances while the provider is not connected; otherwise those with a figure.
    static std::vector<BalanceDisplay> visibleBalances(const ProviderCardModel& card);
    // "Connect", "No reading", "Reading stale", "Service notice" or none.
    static std::optional<std::string> statusBadge(const ProviderCardModel& card);
};

} // namespace tallyvane
