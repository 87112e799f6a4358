#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QRectF>

#include <array>

// The resize grip of the dashboards: two short parallel strokes rising to the right, the shorter
// nearer the corner. One path for every dashboard's grip.
namespace tallyvane::ResizeGripMark {

std::array<QLineF, 2> strokes(const QRectF& rect);
QPainterPath path(const QRectF& rect);

} // namespace tallyvane::ResizeGripMark
