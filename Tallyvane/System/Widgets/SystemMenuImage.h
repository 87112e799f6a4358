#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

#include "Tallyvane/System/SystemMenuFigures.h"

namespace tallyvane {

// The system item's panel image in its three styles, 22 points high: chip symbols and percents
// (compact), 16 CPU history bars and a pressure bar (graph), or "CPU 37%", "MEM", a pressure dot
// and the swap (numbers). Figures switched off leave their part out; with none the image is empty.
namespace SystemMenuImage {

inline constexpr double kHeight = 22;

// The image's width in points for these figures.
double width(const SystemMenuFigures& figures);
QImage draw(const SystemMenuFigures& figures, QColor foreground, qreal pixelRatio);
// The numbers style for a slot narrower than its line (a tray scales every image into its square,
// which would shrink the line past reading): the CPU figure over the pressure dot and the swap,
// each as large as the slot takes; a line that does not fit at the smallest size drops its word.
QImage drawStacked(const SystemMenuFigures& figures, QColor foreground, qreal pixelRatio, QSizeF slot);
// The colour of a pressure level: green, orange, red, or the foreground faded for none.
QColor pressureColor(std::optional<SystemMonitor::PressureLevel> level, QColor foreground);

} // namespace SystemMenuImage

} // namespace tallyvane
