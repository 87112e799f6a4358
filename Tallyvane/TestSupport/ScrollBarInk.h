#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QSet>

namespace tallyvane {

// Whether the area's vertical scroll bar is drawn as the area is: its strip of the area's picture
// holds more than one colour (a groove, arrows, a handle), not only the ground under it.
inline bool verticalBarDrawn(QAbstractScrollArea& area)
{
    const QScrollBar* bar = area.verticalScrollBar();
    if (!bar->isVisible())
        return false;
    const QImage picture = area.grab().toImage();
    const QRect strip(bar->mapTo(&area, QPoint(0, 0)), bar->size());
    QSet<QRgb> colours;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            colours.insert(picture.pixel(x, y));
    return colours.size() > 1;
}

} // namespace tallyvane
