/*
 * Draws one tinted chevron image centred on the widget, and turns the painter rather than choosing
 * another symbol when open.
 */
#include "Tallyvane/Kit/ChevronMark.h"

#include <QPainter>

#include "Tallyvane/Charts/Symbols.h"

namespace tallyvane {

ChevronMark::ChevronMark(bool open, int side, QWidget* parent, Tone tone)
    : QWidget(parent)
    , m_open(open)
    , m_side(side)
    , m_tone(tone)
{
    setMinimumHeight(side);
}

void ChevronMark::paintEvent(QPaintEvent*)
{
    const QImage shape = Symbols::themedTinted(
        "chevron.right", QSizeF(m_side, m_side), devicePixelRatioF(), TextStyles::color(m_tone));
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin at the centre, the quarter turn spins the mark in place; about the corner it
    // would swing away.
    painter.translate(QRectF(rect()).center());
    if (m_open)
        painter.rotate(90);
    painter.drawImage(QRectF(-m_side / 2.0, -m_side / 2.0, m_side, m_side), shape);
}

} // namespace tallyvane
