#pragma once

#include <optional>

#include <QSize>

namespace tallyvane {

// The main window's first content size: the screen's available size less 40 in each direction,
// at most 1120 by 790; 1120 by 790 without a screen. Resizing stops at 820 by 600, or where that is
// more than the screen holds (600 points is more than a 1080-pixel screen at 2x has), at the
// screen's available size less the same 40 points, so the window with its frame stays on screen.
inline constexpr QSize kMainWindowLargest { 1120, 790 };
inline constexpr QSize kMainWindowMinimum { 820, 600 };

QSize initialMainWindowSize(std::optional<QSize> available);
QSize mainWindowMinimum(std::optional<QSize> available);
// The most a window may take of the screen's available size, its frame still on screen.
QSize mainWindowRoom(QSize available);

} // namespace tallyvane
