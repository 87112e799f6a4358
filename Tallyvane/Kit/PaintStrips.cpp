#include "Tallyvane/Kit/PaintStrips.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tallyvane {

namespace {

// Device rows a strip: a panel's border ring is two spans a row and more at its rounded corners;
// 32 rows of it were handed to the pool, 24 were not.
constexpr int kStripDeviceRows = 16;

} // namespace

void paintInStrips(QPainter& painter, const QRect& area, const std::function<void()>& paint)
{
    if (area.isEmpty())
        return;
    // Strips are cut along device rows so that they meet without a row painted twice or left out.
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m22();
    if (device.type() > QTransform::TxScale || scale <= 0) {
        paint();
        return;
    }
    const int first = int(std::floor(area.top() * scale + device.dy()));
    const int end = int(std::ceil((area.bottom() + 1) * scale + device.dy()));
    if (end - first <= kStripDeviceRows) {
        paint();
        return;
    }
    for (int row = first; row < end; row += kStripDeviceRows) {
        const int rows = std::min(kStripDeviceRows, end - row);
        painter.save();
        painter.setClipRect(QRectF(area.left(), (row - device.dy()) / scale, area.width(), rows / scale),
            painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        paint();
        painter.restore();
    }
}

} // namespace tallyvane
