#pragma once

#include <QRectF>

#include <functional>
#include <vector>

class QPainter;

namespace tallyvane::KnockoutLayers {

// One element of a drawing, painted in the painter's coordinates.
using Element = std::function<void(QPainter&)>;

// Paints `elements` back to front, each clearing a margin `gap` wide (in the painter's units,
// at least one device pixel) around itself in those drawn before it. Drawn in one colour, a sun
// behind a cloud or rain under it would otherwise run together into one blob. Whatever lies
// outside `area` is cut off; what the painter held before is left as it was.
void paint(QPainter& painter, const QRectF& area, qreal gap, const std::vector<Element>& elements);

} // namespace tallyvane::KnockoutLayers
