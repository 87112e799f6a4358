#include "Tallyvane/Kit/PaintCache.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tallyvane {

namespace {

bool isWhole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

} // namespace

void PaintCache::paint(QPainter& painter, QSize size, std::initializer_list<quint64> key, const Draw& draw)
{
    if (size.isEmpty())
        return;
    // Only an equal scale in both directions with whole device pixels of offset keeps the image
    // on the pixel grid it was drawn for.
    const QTransform& device = painter.deviceTransform();
    const qreal ratio = device.m11();
    if (device.type() > QTransform::TxScale || ratio <= 0 || device.m22() != ratio || !isWhole(device.dx())
        || !isWhole(device.dy()) || !isWhole(size.width() * ratio) || !isWhole(size.height() * ratio)) {
        draw(painter);
        return;
    }
    if (m_image.isNull() || size != m_size || ratio != m_ratio || !std::ranges::equal(key, m_key)) {
        m_image = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        QPainter picture(&m_image);
        picture.setRenderHints(painter.renderHints());
        draw(picture);
        m_size = size;
        m_ratio = ratio;
        m_key.assign(key.begin(), key.end());
        ++m_renders;
    }
    painter.drawImage(QPointF(0, 0), m_image);
}

} // namespace tallyvane
