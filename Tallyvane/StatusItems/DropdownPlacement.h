#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace tallyvane::DropdownPlacement {

// Without a screen the dropdown is at most this tall.
inline constexpr int kHeightWithoutScreen = 860;
// A dropdown leaves this much of the screen's available height free.
inline constexpr int kScreenMargin = 40;

// The dropdown's height for its content: capped at the available height less the margin, or at
// 860 without a screen.
int height(int contentHeight, const std::optional<QRect>& available);

// Where a dropdown of `size` goes: under the item's geometry (above it when the item sits in the
// lower half of the screen, as on a bottom panel), or at the cursor when the tray reports no
// geometry; kept inside the available area.
QRect frame(const std::optional<QRect>& itemGeometry, QPoint cursor, const std::optional<QRect>& available, QSize size);

} // namespace tallyvane::DropdownPlacement
