#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cmath>

#include "Tallyvane/Weather/Widgets/ConditionIconLabel.h"

namespace tallyvane::BoltPixels {

// A storm's bolt as a host drew it: how far its lowest warm (yellow to orange) row lies below the
// icon's square and how wide that row is, both in device pixels. A bolt cut off by its host ends
// on the cut, wide; a whole one tapers to its tip.
struct Tip {
    int below = -1;
    int width = 0;
};

// Yellow and orange over any background: far more red than blue, some green.
inline bool warm(QRgb pixel)
{
    return qRed(pixel) - qBlue(pixel) > 60 && qRed(pixel) >= qGreen(pixel) && qGreen(pixel) - qBlue(pixel) > 20;
}

// The square `icon` draws in, in the pixels of `image`, which shows `host` at `ratio`.
inline QRect square(const ConditionIconLabel& icon, const QWidget& host, double ratio)
{
    const QPoint origin = icon.mapTo(&host, QPoint((icon.width() - icon.side()) / 2, 0));
    return { int(std::lround(origin.x() * ratio)), int(std::lround(origin.y() * ratio)),
        int(std::lround(icon.side() * ratio)), int(std::lround(icon.side() * ratio)) };
}

inline Tip tip(const QImage& image, QRect square)
{
    Tip found;
    const int last = std::min(image.height() - 1, square.bottom() + square.height() / 2);
    for (int y = square.bottom() + 1; y <= last; ++y) {
        int width = 0;
        for (int x = std::max(0, square.left()); x <= std::min(image.width() - 1, square.right()); ++x)
            width += warm(image.pixel(x, y)) ? 1 : 0;
        if (width > 0)
            found = { y - square.bottom(), width };
    }
    return found;
}

} // namespace tallyvane::BoltPixels
