#pragma once

#include <optional>

#include <QSize>

namespace tallyvane {

// The main window's first content size: the screen's available size less 40 in each direction,
// at most 1120 by 790; 1120 by 790 without a screen. Resizing stops at 820 by 600.
inline constexpr QSize kMainWindowLargest { 1120, 790 };
inline constexpr QSize kMainWindowMinimum { 820, 600 };

QSize initialMainWindowSize(std::optional<QSize> available);

} // namespace tallyvane
