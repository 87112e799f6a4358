#pragma once

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/TestSupport/ChannelDistance.h"

namespace tallyvane {

// Where a button's title was drawn inside its face, from a picture of `root` at `ratio` device
// pixels per point: the ink's columns against the title's own width. A title cut by its button, or
// shortened with "…", draws narrower than its text, or reaches the face's edge.
struct ButtonTitleInk {
    int left = -1; // first inked column, device pixels from the face's left edge
    int right = -1; // last inked column, from the same edge
    int face = 0; // width of the face that was searched, device pixels
    int text = 0; // the inked width of the title drawn alone in the button's font and colours

    int width() const { return left < 0 ? 0 : right - left + 1; }
    // Whole: as wide as its text drawn alone (a pixel either way for where the text starts), and
    // clear of both edges of the face.
    bool whole() const { return width() + 1 >= text && left > 0 && right < face - 1; }
};

// The columns of `image` that hold ink, a pixel far from the colour of its row at `x0`, from `x0`
// to `x1` and `top` to `bottom`; { -1, -1 } when there is none.
inline std::pair<int, int> inkedColumns(const QImage& image, int x0, int x1, int top, int bottom)
{
    std::pair<int, int> columns { -1, -1 };
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y) {
        const QColor ground = image.pixelColor(std::max(0, x0), y);
        for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x)
            if (channelDistance(image.pixelColor(x, y), ground) > 90) {
                columns.first = columns.first < 0 ? x : std::min(columns.first, x);
                columns.second = std::max(columns.second, x);
            }
    }
    return columns;
}

// The inked width of `button`'s title drawn alone at `ratio` with room to spare.
inline int aloneTitleInk(const QAbstractButton& button, double ratio)
{
    const QFontMetricsF metrics(button.font());
    const QSizeF room(metrics.horizontalAdvance(button.text()) + 20, metrics.height() + 8);
    QImage alone((room * ratio).toSize(), QImage::Format_ARGB32);
    alone.setDevicePixelRatio(ratio);
    alone.fill(button.palette().color(QPalette::Button));
    QPainter painter(&alone);
    painter.setFont(button.font());
    painter.setPen(button.palette().color(QPalette::ButtonText));
    painter.drawText(QRectF(QPointF(), room), Qt::AlignCenter, button.text());
    painter.end();
    const auto [first, last] = inkedColumns(alone, 0, alone.width() - 1, 0, alone.height() - 1);
    return first < 0 ? 0 : last - first + 1;
}

// The face is the button less 4 points of frame on each side; each row's ground is its colour at
// the face's left edge, so a face shaded from top to bottom counts only the title as ink.
inline ButtonTitleInk buttonTitleInk(
    const QImage& image, double ratio, const QWidget& root, const QAbstractButton& button)
{
    const QPoint origin = button.mapTo(&root, QPoint());
    const int frame = int(std::lround(4 * ratio));
    const int x0 = int(std::lround(origin.x() * ratio)) + frame;
    const int x1 = int(std::lround((origin.x() + button.width()) * ratio)) - frame - 1;
    const int top = int(std::lround(origin.y() * ratio)) + frame;
    const int bottom = int(std::lround((origin.y() + button.height()) * ratio)) - frame - 1;
    ButtonTitleInk ink;
    ink.face = x1 - x0 + 1;
    ink.text = aloneTitleInk(button, ratio);
    if (const auto [first, last] = inkedColumns(image, x0, x1, top, bottom); first >= 0)
        ink = { first - x0, last - x0, ink.face, ink.text };
    return ink;
}

// Every button of `row` whose title is not drawn whole in `image` (a picture of `row` at `ratio`),
// each with what was measured; empty when every title shows whole.
inline std::vector<std::string> cutTitles(const QImage& image, double ratio, const QWidget& row)
{
    std::vector<std::string> cut;
    for (const auto* button : row.findChildren<QAbstractButton*>())
        if (const auto ink = buttonTitleInk(image, ratio, row, *button); !ink.whole())
            cut.push_back(button->text().toStdString() + ": ink " + std::to_string(ink.left) + "-"
                + std::to_string(ink.right) + " of a face " + std::to_string(ink.face) + " for a title "
                + std::to_string(ink.text) + " wide");
    return cut;
}

} // namespace tallyvane
