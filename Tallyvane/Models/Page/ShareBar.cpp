/*
 * Paints a fraction as a capsule fill over a faint full-width track. The constructor clamps the
 * fraction to 0 to 1 and keeps a pointer to the colour, not a copy, so the NamedColor passed in
 * must outlive the widget.
 */
#include "Tallyvane/Models/Page/ShareBar.h"

#include <QPainter>

#include <algorithm>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Models/Page/LegendSwatch.h"

namespace tallyvane {

ShareBar::ShareBar(double fraction, const NamedColor& color, QWidget* parent)
    : QWidget(parent)
    , m_fraction(std::clamp(fraction, 0.0, 1.0))
    , m_color(&color)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = kHeight / 2.0;
    painter.setBrush(withOpacity(TextStyles::color(Tone::secondary), 0.12));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // At a width of 120 a fraction of 0.5 fills 60 points and 0 fills the least 2; the outer min
    // holds the fill inside a widget narrower than that.
    const double fill = std::min(std::max(m_fraction * width(), kLeastFill), double(width()));
    painter.setBrush(m_color->resolve());
    // A capsule's ends are round at half its smaller side, a 2-point sliver's too.
    const double end = std::min(fill, double(kHeight)) / 2;
    painter.drawRoundedRect(QRectF(0, 0, fill, kHeight), end, end);
}

} // namespace tallyvane
