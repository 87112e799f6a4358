#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

#include "Tallyvane/Charts/MeterChartStyle.h"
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
// The face for a panel slot narrower than the wide image (a tray scales every image into its
// square, which would shrink a line past reading), each figure as large as the slot takes: compact
// stacks the CPU percent over the memory percent; graph draws
// the latest CPU readings that fit as bars the square's height, beside the pressure bar; numbers
// stacks the CPU figure over the pressure dot and the swap, dropping words that do not fit.
QImage drawSquare(const SystemMenuFigures& figures, QColor foreground, qreal pixelRatio, QSizeF slot);
// The hue of a pressure level: green, orange or red.
SystemColor pressureHue(SystemMonitor::PressureLevel level);
// The colour of a pressure level: its hue, or the foreground faded for none.
QColor pressureColor(std::optional<SystemMonitor::PressureLevel> level, QColor foreground);

} // namespace SystemMenuImage

} // namespace tallyvane
