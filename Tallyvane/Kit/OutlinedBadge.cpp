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

void OutlinedBadge::setFill(const QColor& fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void OutlinedBadge::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_outline.isValid() ? QPen(m_outline, 1) : QPen(Qt::NoPen));
        painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
        // Half a pixel in, so the whole stroke lies inside the edge.
        const double inset = m_outline.isValid() ? 0.5 : 0;
        const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    }
    QLabel::paintEvent(event);
}

} // namespace tallyvane
