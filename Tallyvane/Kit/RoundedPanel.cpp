#include "Tallyvane/Kit/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane {

RoundedPanel::RoundedPanel(Style style, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
{
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    if (m_style.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.fill());
        painter.drawRoundedRect(bounds, m_style.radius, m_style.radius);
    }
    if (m_style.border) {
        // The border lies inside the edge.
        const double inset = m_style.borderWidth / 2;
        painter.setPen(QPen(m_style.border(), m_style.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            bounds.adjusted(inset, inset, -inset, -inset), m_style.radius - inset, m_style.radius - inset);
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
