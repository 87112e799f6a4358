#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

namespace tallyvane::ChartRunPainter {

// Draws one unbroken run of a line or area series, already mapped to widget coordinates. `base`
// holds the area's lower edge point for point (empty for a line). A dense run (more points than
// pixel columns) is drawn column by column: each column's line from its highest to its lowest
// point, reaching halfway to its neighbours, and its fill down to the base, merged into wide
// rectangles. It looks like the full polyline and paints in time proportional to the chart's width.
void paint(
    QPainter& painter, const QPolygonF& run, const QPolygonF& base, const QPen& pen, const QColor& fill, bool dense);

} // namespace tallyvane::ChartRunPainter
