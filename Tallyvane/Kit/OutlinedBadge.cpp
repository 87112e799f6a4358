/*
 * Paints a capsule behind a label's text. The setters store colour functions and schedule a
 * repaint; paintEvent calls them afresh, draws the shape, then lets QLabel draw over it.
 */
#include "Tallyvane/Kit/OutlinedBadge.h"

#include <QPainter>

#include <utility>

namespace tallyvane {

OutlinedBadge::OutlinedBadge(QWidget* parent)
    : QLabel(parent)
{
}

void OutlinedBadge::setOutline(Colour outline)
{
    m_outline = std::move(outline);
    update();
}

void OutlinedBadge::setFill(Colour fill)
{
    m_fill = std::move(fill);
    update();
}

void OutlinedBadge::paintEvent(QPaintEvent* event)
{
    {
        // An unset function yields an invalid colour, which below means no pen or no brush. The
        // block ends this painter before QLabel opens its own on the same widget.
        const QColor outline = m_outline ? m_outline() : QColor();
        const QColor fill = m_fill ? m_fill() : QColor();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(outline.isValid() ? QPen(outline, 1) : QPen(Qt::NoPen));
        painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        // Half a pixel in, so the whole stroke lies inside the edge.
        const double inset = outline.isValid() ? 0.5 : 0;
        const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // A radius of half the height makes the ends semicircles: an outlined badge 20 high has an
        // edge of 19 and a radius of 9.5.
        painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    }
    QLabel::paintEvent(event);
}

} // namespace tallyvane
