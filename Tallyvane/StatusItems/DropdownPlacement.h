#pragma once

#include <QPoint>
#include <QRect>

#include <optional>
#include <string_view>

namespace tallyvane::DropdownPlacement {

// Without a screen the dropdown is at most this tall.
inline constexpr int kHeightWithoutScreen = 860;
// A dropdown leaves this much of the screen's available height free.
inline constexpr int kScreenMargin = 40;

// The screen edge the panel holding the item sits on; the dropdown opens away from it.
enum class PanelEdge { top, bottom, left, right };
std::string_view name(PanelEdge edge);

// What a dropdown is placed against: the item's rectangle (or a point at the cursor when the tray
// tells no geometry) and its panel's edge.
struct Anchor {
    QRect rect;
    PanelEdge edge = PanelEdge::top;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

// The panel's edge is the side of the available area the anchor lies beyond (a panel reserves its
// strip); an anchor inside the available area (a panel that reserves nothing) takes the nearest
// edge of the screen. Without a screen: top.
Anchor anchor(const std::optional<QRect>& itemGeometry, QPoint cursor, const std::optional<QRect>& screen,
    const std::optional<QRect>& available);

// The dropdown's frame for content `wanted` tall and wide: its side next to the panel touches the
// anchor (or the available area's edge when the anchor lies inside the panel), so that side stays
// put whenever the content grows or shrinks; it is centred on the anchor along the panel and kept
// inside the available area; it is never taller than the room away from the panel nor the available
// height less the margin (860 without a screen). Content taller than the frame scrolls.
QRect frame(const Anchor& anchor, const std::optional<QRect>& available, QSize wanted);

} // namespace tallyvane::DropdownPlacement
