#pragma once

#include <QColor>
#include <QImage>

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
// The colour of a pressure level: green, orange, red, or the foreground faded for none.
QColor pressureColor(std::optional<SystemMonitor::PressureLevel> level, QColor foreground);

} // namespace SystemMenuImage

} // namespace tallyvane
