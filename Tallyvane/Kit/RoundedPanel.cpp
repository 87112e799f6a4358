#include "Tallyvane/Kit/RoundedPanel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Kit/PaintStrips.h"

namespace tallyvane {

RoundedPanel::RoundedPanel(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
{
}

void RoundedPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor fill = m_style.fill ? m_style.fill() : QColor();
    const QColor border = m_style.border ? m_style.border() : QColor();
    if (!m_keepImage) {
        // Only the part asked for: a child's redraw repaints the panel behind that child alone.
        paintInStrips(painter, event->rect() & rect(), [&] { drawPanel(painter, fill, border); });
        return;
    }
    m_cache.paint(painter, size(), { fill.rgba64(), border.rgba64() },
        [&](QPainter& target) { drawPanel(target, fill, border); });
}

void RoundedPanel::drawPanel(QPainter& painter, const QColor& fill, const QColor& border) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    if (fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, m_style.radius, m_style.radius);
    }
    if (border.isValid()) {
        // The border lies inside the edge: the ring between the edge and the border's inner line,
        // filled, which rasterises far faster than stroking the same line on a large panel.
        const double width = m_style.borderWidth;
        const double inner = std::max(m_style.radius - width, 0.0);
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(bounds, m_style.radius, m_style.radius);
        ring.addRoundedRect(bounds.adjusted(width, width, -width, -width), inner, inner);
        painter.setPen(Qt::NoPen);
        painter.setBrush(border);
        painter.drawPath(ring);
    }
}

QColor primaryAt(float opacity)
{
    QColor color = TextStyles::color(Tone::primary);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor secondaryAt(float opacity)
{
    QColor color = TextStyles::color(Tone::secondary);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace tallyvane
