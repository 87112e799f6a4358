/*
 * Paints a provider's dot in a NamedColor that is kept by address, so the colour object must
 * outlive the widget.
 */
#include "Tallyvane/Models/Page/ProviderDot.h"

#include <QPainter>

namespace tallyvane {

namespace {
constexpr int kDiameter = 8;
}

ProviderDot::ProviderDot(const NamedColor& color, int top, QWidget* parent)
    : QWidget(parent)
    , m_color(&color)
    , m_top(top)
{
    setObjectName(QStringLiteral("providerDot"));
    setFixedSize(kDiameter, top + kDiameter);
}

void ProviderDot::setColor(const NamedColor& color)
{
    // The address is compared, not the colour's value: setting the same object again schedules no
    // repaint.
    if (&color == m_color)
        return;
    m_color = &color;
    update();
}

void ProviderDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color->resolve());
    painter.drawEllipse(QRectF(0, m_top, kDiameter, kDiameter));
}

} // namespace tallyvane
