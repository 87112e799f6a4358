#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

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

// The square of an icon of `side` drawn at the top of `area` (a host's points) and centred across
// it, in the pixels of an image of the host at `ratio`.
inline QRect square(QRect area, int side, double ratio)
{
    const QPoint origin = area.topLeft() + QPoint((area.width() - side) / 2, 0);
    return { int(std::lround(origin.x() * ratio)), int(std::lround(origin.y() * ratio)), int(std::lround(side * ratio)),
        int(std::lround(side * ratio)) };
}

// The square `icon` draws in, in the pixels of `image`, which shows `host` at `ratio`.
inline QRect square(const ConditionIconLabel& icon, const QWidget& host, double ratio)
{
    return square(QRect(icon.mapTo(&host, QPoint(0, 0)), icon.size()), icon.side(), ratio);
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

// The storm icons a host shows: the labels that show an image and read as "Thunderstorm".
inline std::vector<QLabel*> stormIcons(const QWidget& host)
{
    std::vector<QLabel*> found;
    for (auto* label : host.findChildren<QLabel*>())
        if (label->isVisibleTo(&host) && !label->pixmap().isNull()
            && label->accessibleName() == QStringLiteral("Thunderstorm"))
            found.push_back(label);
    return found;
}

// The square of an icon shown on a label as wide as the icon, from the label's top, in the pixels
// of `image`, which shows `host` at `ratio`.
inline QRect labelSquare(const QLabel& icon, const QWidget& host, double ratio)
{
    const QPoint origin = icon.mapTo(&host, QPoint(0, 0));
    return { int(std::lround(origin.x() * ratio)), int(std::lround(origin.y() * ratio)),
        int(std::lround(icon.width() * ratio)), int(std::lround(icon.width() * ratio)) };
}

// The highest top, in the pixels of `image`, of a text the host shows under `square` (a label or a
// button with a title whose columns meet the square's): where a bolt must have ended.
inline std::optional<int> textBelow(const QWidget& host, const QLabel& icon, QRect square, double ratio)
{
    std::optional<int> top;
    for (auto* widget : host.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        const bool hasText = (label && !label->text().isEmpty()) || (button && !button->text().isEmpty());
        if (widget == &icon || !hasText || !widget->isVisibleTo(&host))
            continue;
        const QPoint origin = widget->mapTo(&host, QPoint(0, 0));
        const QRect shown(int(std::lround(origin.x() * ratio)), int(std::lround(origin.y() * ratio)),
            int(std::lround(widget->width() * ratio)), int(std::lround(widget->height() * ratio)));
        if (shown.top() > square.top() && shown.left() <= square.right() && shown.right() >= square.left())
            top = std::min(top.value_or(shown.top()), shown.top());
    }
    return top;
}

// Every storm icon `host` shows, drawn in `image` at `ratio`: its bolt reaches a fifth of the
// square below it, tapers to its tip rather than ending on a cut, and ends above any text under it.
// (A whole bolt reaches 0.27 of the square; its faint tip may fail the warm test where a host's
// 1x drawing is scaled. A fitted icon ends inside its square, one cut by its row a tenth below it.)
// Returns how many icons were measured.
inline int expectWholeBolts(const QWidget& host, const QImage& image, double ratio, const std::string& look)
{
    const auto icons = stormIcons(host);
    for (const auto* icon : icons) {
        const QRect square = labelSquare(*icon, host, ratio);
        const auto found = tip(image, square);
        const auto text = textBelow(host, *icon, square, ratio);
        EXPECT_GE(found.below, int(0.2 * square.height()))
            << look << ": the bolt ends " << found.below << " px below a square of " << square.height();
        EXPECT_GE(found.width, 1) << look;
        EXPECT_LE(found.width, 2 * ratio) << look << ": the bolt ends on a cut";
        if (text) {
            EXPECT_GT(*text, square.bottom() + found.below) << look << ": the bolt runs over a text";
        }
    }
    return int(icons.size());
}

} // namespace tallyvane::BoltPixels
