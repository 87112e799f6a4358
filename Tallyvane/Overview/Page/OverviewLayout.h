#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane {

// The six sections of the overview page, in their default order.
enum class OverviewCard { attention, models, network, system, weather, comingUp };

namespace OverviewCards {
inline constexpr OverviewCard kAll[] { OverviewCard::attention, OverviewCard::models, OverviewCard::network,
    OverviewCard::system, OverviewCard::weather, OverviewCard::comingUp };
std::string_view rawValue(OverviewCard card);
std::optional<OverviewCard> fromRawValue(std::string_view text);
// "Needs attention", "Models", "Bandwidth", "System", "Weather", "Coming up".
std::string_view title(OverviewCard card);
bool isMeter(OverviewCard card);
} // namespace OverviewCards

// The user's arrangement of the page, stored as JSON text under kDefaultsKey. Every read decodes
// afresh and is lenient; reading never writes.
struct OverviewLayout {
    static constexpr std::string_view kDefaultsKey = "overview.layout.v3";

    std::vector<OverviewCard> order; // every card at least once after reading
    std::set<OverviewCard> hidden;

    static OverviewLayout standard();
    // Not JSON or not an object: the default. Unknown names are dropped; a card named twice stays
    // twice (the page never writes one, and a stored value is shown as it stands, each entry where
    // it is); missing cards follow in declared order.
    static OverviewLayout read(std::string_view stored);
    // {"order":[...],"hidden":[...]}
    std::string write() const;

    bool isHidden(OverviewCard card) const { return hidden.contains(card); }
    // Swaps the card with its neighbour one step earlier (-1) or later (+1), clamped at the ends.
    void move(OverviewCard card, int step);
    void toggleHidden(OverviewCard card);

    // One stacked section of the page: a full-width card, or the meter grid (its cards in order).
    struct Section {
        std::optional<OverviewCard> card; // none: the meter grid
        std::vector<OverviewCard> meters;
        bool operator==(const Section&) const = default;
    };
    // Hidden cards are left out unless editing; the meter grid stands where its first card does.
    std::vector<Section> sections(bool editing) const;
};

// Two columns from 860 points of page width, else one.
int overviewColumns(double width);

} // namespace tallyvane
