#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "Tallyvane/TestSupport/ChannelDistance.h"
#include "Tallyvane/TestSupport/PixelShots.h"

namespace tallyvane {

// The ink a widget draws at a width: how far its pixels lie from its window's colour, summed.
inline double inkAtWidth(QWidget& widget, int width)
{
    const QSize kept = widget.size();
    widget.resize(width, kept.height());
    const QColor ground = widget.palette().color(QPalette::Window);
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(ground);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    widget.resize(kept);
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += channelDistance(image.pixelColor(x, y), ground);
    return ink;
}

// How much of its title a button draws at its own width, against the same button with room to
// spare: 1 when the title shows whole, less when it is cut short ("Hide deta…").
inline double titleInkShare(QWidget& button)
{
    keepPixelShot(button.window()->grab().toImage(),
        QStringLiteral("title-%1-%2").arg(button.window()->width()).arg(button.property("text").toString()));
    const double roomy = inkAtWidth(button, button.sizeHint().width() + 120);
    return roomy > 0 ? inkAtWidth(button, button.width()) / roomy : 1;
}

} // namespace tallyvane
