#pragma once

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

#include <algorithm>
#include <utility>

#include "Tallyvane/TestSupport/ChannelDistance.h"

// Where a label's text was drawn, read from a picture of the window that holds it.
namespace tallyvane::DrawnText {

// The first and last device-pixel rows of `image` (a picture of `root` at `ratio` device pixels per
// point) that hold ink, a pixel far from `background`, across the first `characters` of `label`'s
// text; { -1, -1 } when there is none.
inline std::pair<int, int> inkRows(const QImage& image, double ratio, const QWidget& root, const QLabel& label,
    int characters, const QColor& background)
{
    const QRect text = label.contentsRect();
    const QPoint origin = label.mapTo(&root, text.topLeft());
    const double width = QFontMetricsF(label.font()).horizontalAdvance(label.text().left(characters));
    const QRect area(int(origin.x() * ratio), int(origin.y() * ratio), int(width * ratio), int(text.height() * ratio));
    std::pair<int, int> rows { -1, -1 };
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            if (channelDistance(image.pixelColor(x, y), background) > 90) {
                rows = { rows.first < 0 ? y : rows.first, y };
                break;
            }
        }
    return rows;
}

// `root` drawn at twice its size on its window colour, as the pixel tests read it.
inline QImage drawnAtTwice(QWidget& root)
{
    QImage image(root.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(root.palette().color(QPalette::Window));
    root.render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

// The device-pixel rows where the first `characters` of two labels' first lines end in `image`, a
// picture of `root` at twice its size (`drawnAtTwice`): for letters without descenders, where their
// baselines were drawn. Each label's ground is read at its own top-left corner, so a label on a
// card's fill is measured against that fill.
inline std::pair<int, int> feet(
    const QImage& image, const QWidget& root, const QLabel& first, const QLabel& second, int characters = 1)
{
    const auto foot = [&](const QLabel& label) {
        const QPoint corner = label.mapTo(&root, QPoint(0, 0)) * 2;
        // Only the first line: a wrapped label's later lines lie below it.
        const int firstLineEnd = label.mapTo(&root, label.contentsRect().topLeft()).y() + label.fontMetrics().height();
        const QImage above = image.copy(0, 0, image.width(), std::min(image.height(), firstLineEnd * 2));
        return inkRows(above, 2, root, label, characters, image.pixelColor(corner)).second;
    };
    return { foot(first), foot(second) };
}

// Where, in device pixels from the top of `image`, the foot of the first letter in `area` was
// drawn: the lower edge of its ink across the first `columns` columns from its leftmost ink, to a
// fraction of a pixel (a row the edge crosses is inked in proportion). For a letter without a
// descender ("B", "D"), its baseline, whatever widget drew it: a button's title as well as a
// label's text. Negative when there is no ink.
inline double firstLetterFoot(const QImage& image, QRect area, int columns, const QColor& background)
{
    area &= image.rect();
    const auto distance = [&](int x, int y) { return channelDistance(image.pixelColor(x, y), background); };
    int left = -1;
    for (int x = area.left(); x <= area.right() && left < 0; ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (distance(x, y) > 90) {
                left = x;
                break;
            }
    if (left < 0)
        return -1;
    const int right = std::min(area.right(), left + columns - 1);
    // How much of each row the letter covers: its strongest pixel against the letter's full ink.
    int full = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = left; x <= right; ++x)
            full = std::max(full, distance(x, y));
    const auto coverage = [&](int y) {
        int most = 0;
        for (int x = left; x <= right; ++x)
            most = std::max(most, distance(x, y));
        return double(most) / full;
    };
    int lastFull = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (coverage(y) >= 0.9)
            lastFull = y;
    if (lastFull < 0)
        return -1;
    return lastFull + 1 + (lastFull < area.bottom() ? coverage(lastFull + 1) : 0);
}

// The cap height, in device pixels, of text of `points` in a 13-point body (the application
// font's size), at `ratio` device pixels per point.
inline double capHeight(double points, double ratio)
{
    QFont body = QApplication::font();
    return QFontMetricsF(body).capHeight() * points / 13 * ratio;
}

} // namespace tallyvane::DrawnText
