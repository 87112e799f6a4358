#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

namespace tallyvane::ChartRunPainter {

// Draws one unbroken run of a line or area series, already mapped to widget coordinates. `base`
// holds the area's lower edge point for point (empty for a line). A dense run (more points than
// pixel columns) is drawn column by column: one vertical stroke per column and a connector to
// the next, which looks the same as the full polyline and paints in time proportional to the
// chart's width.
void paint(
    QPainter& painter, const QPolygonF& run, const QPolygonF& base, const QPen& pen, const QColor& fill, bool dense);

} // namespace tallyvane::ChartRunPainter
