#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

class QColor;
class QPainter;
class QRectF;

namespace tallyvane::MenuBarCanvas {

// A transparent image of `size` points at `pixelRatio`, whose font resolution makes one point one
// logical pixel, so point sizes mean the same in the image as in the menu-bar geometry.
QImage make(QSizeF size, qreal pixelRatio);
// Metrics of a font as it is drawn into such an image.
QFontMetricsF metrics(const QFont& font);
// The system font at `points` with the given weight.
QFont systemFont(qreal points, QFont::Weight weight);
// The largest demi-bold system font from `largest` down to `smallest`, in half points, at which the
// ink of `text` is no wider than `width`; none when even the smallest is too wide.
std::optional<QFont> fittedFont(const QString& text, double largest, double smallest, double width);
// The same search made afresh, without the answers fittedFont keeps.
std::optional<QFont> searchFittedFont(const QString& text, double largest, double smallest, double width);
// Lines stacked into a tray's square slot (an item's face that is wider than the slot): the largest
// font size of a line in a slot this high.
double stackedFontSize(double slotHeight);
// The first of `texts` that fits `width` at a size from `largest` down to the smallest size of a
// stacked line, with that font; else the last one at that smallest size.
std::pair<QString, QFont> fittedLine(std::initializer_list<QString> texts, double largest, double width);
// Text in `colour` with its ink centred in `area` (the frame rings a face's ink where the panel's
// colour is unknown).
void drawCentred(QPainter& painter, const QRectF& area, const QString& text, const QFont& font, const QColor& colour);

} // namespace tallyvane::MenuBarCanvas
