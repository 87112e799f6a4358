/*
 * Places two strokes at fractions of the given rectangle, so the mark scales with it.
 */
#include "Tallyvane/Kit/ResizeGripMark.h"

namespace tallyvane::ResizeGripMark {

std::array<QLineF, 2> strokes(const QRectF& rect)
{
    const double w = rect.width();
    const double h = rect.height();
    // A 10 by 10 rectangle at the origin gives (3.4, 8) to (8, 3.4) and (6, 8) to (8, 6).
    return { QLineF(rect.left() + 0.34 * w, rect.bottom() - 0.2 * h, rect.right() - 0.2 * w, rect.top() + 0.34 * h),
        QLineF(rect.left() + 0.6 * w, rect.bottom() - 0.2 * h, rect.right() - 0.2 * w, rect.top() + 0.6 * h) };
}

QPainterPath path(const QRectF& rect)
{
    QPainterPath result;
    for (const auto& stroke : strokes(rect)) {
        result.moveTo(stroke.p1());
        result.lineTo(stroke.p2());
    }
    return result;
}

} // namespace tallyvane::ResizeGripMark
