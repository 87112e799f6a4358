#include "Tallyvane/Kit/OutlinedBadge.h"

#include <QPainter>

namespace tallyvane {

OutlinedBadge::OutlinedBadge(QWidget* parent)
    : QLabel(parent)
{
}

void OutlinedBadge::setOutline(const QColor& outline)
{
    if (outline == m_outline)
        return;
    m_outline = outline;
    update();
}

void OutlinedBadge::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_outline, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in, so the whole stroke lies inside the edge.
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    }
    QLabel::paintEvent(event);
}

} // namespace tallyvane
