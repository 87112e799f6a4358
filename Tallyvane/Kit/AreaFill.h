#pragma once

#include <QColor>
#include <QPointF>

#include <span>

class QPainter;

namespace tallyvane {

// Fills the area between a polyline whose x rises and the horizontal line `base` (below or above
// it). Qt's raster engine hands every batch of 96 or more spans of a fill to its thread pool and
// waits for it, and a chart's area is hundreds of spans: on a single or busy core each hand-off
// costs more than the fill. Here the area is written into an image at the painter's device
// resolution, one column of device pixels at a time, and painted in strips too short for that
// hand-off. Antialiased, a pixel the line crosses is covered by its share on the base's side;
// otherwise pixels whose centre lies between the line and the base are filled. Under a rotating or
// shearing transform it falls back to QPainter's own fill.
void fillAreaUnder(
    QPainter& painter, std::span<const QPointF> points, double base, const QColor& colour, bool antialiased);

} // namespace tallyvane
