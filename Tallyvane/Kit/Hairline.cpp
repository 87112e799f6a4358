/*
 * Draws a horizontal rule as a single filled pixel row, and falls back to QFrame's own painting
 * once the shape, shadow or line width is no longer that of a plain one-pixel line.
 */
#include "Tallyvane/Kit/Hairline.h"

#include <QPainter>

namespace tallyvane {

Hairline::Hairline(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
}

void Hairline::paintEvent(QPaintEvent* event)
{
    if (frameShape() != QFrame::HLine || frameShadow() != QFrame::Plain || lineWidth() != 1) {
        QFrame::paintEvent(event);
        return;
    }
    const QRect frame = frameRect();
    QPainter painter(this);
    painter.fillRect(
        QRect(frame.x(), frame.y() + frame.height() / 2, frame.width(), 1), palette().brush(foregroundRole()));
}

} // namespace tallyvane
