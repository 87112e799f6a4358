/*
 * Remembers the press point and the last reported translation, which is how pointer positions
 * become increments.
 */
#include "Tallyvane/Kit/ResizeDragTracker.h"

#include <QLineF>

namespace tallyvane {

void ResizeDragTracker::press(QPointF position)
{
    m_pressed = position;
    m_dragging = false;
    m_lastTranslation = QSizeF(0, 0);
}

std::optional<QSizeF> ResizeDragTracker::move(QPointF position)
{
    if (!m_pressed)
        return std::nullopt;
    // The threshold only gates the start: a drag under way keeps reporting when it comes back
    // within 1 point of the press.
    if (!m_dragging && QLineF(*m_pressed, position).length() < kMinimumDistance)
        return std::nullopt;
    m_dragging = true;
    const QPointF translation = position - *m_pressed;
    const QSizeF delta(translation.x() - m_lastTranslation.width(), translation.y() - m_lastTranslation.height());
    m_lastTranslation = QSizeF(translation.x(), translation.y());
    return delta;
}

void ResizeDragTracker::release()
{
    m_pressed.reset();
    m_dragging = false;
    m_lastTranslation = QSizeF(0, 0);
}

} // namespace tallyvane
