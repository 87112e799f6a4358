#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSizeF>

namespace tallyvane::MenuBarCanvas {

// A transparent image of `size` points at `pixelRatio`, whose font resolution makes one point one
// logical pixel, so point sizes mean the same in the image as in the menu-bar geometry.
QImage make(QSizeF size, qreal pixelRatio);
// Metrics of a font as it is drawn into such an image.
QFontMetricsF metrics(const QFont& font);
// The system font at `points` with the given weight.
QFont systemFont(qreal points, QFont::Weight weight);

} // namespace tallyvane::MenuBarCanvas
