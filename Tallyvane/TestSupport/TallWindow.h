#pragma once

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

// What a scrolling page shows in a short and in a tall window: where its widgets stand and what it
// draws, so a test can see that the spare height of the tall one collects below the content.
namespace tallyvane::TallWindow {

// Each shown widget under `root` with its place in `root`: "QLabel speedTitle 16,40 300x18".
inline std::vector<std::string> placements(const QWidget& root)
{
    std::vector<std::string> placed;
    for (const auto* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        const QPoint at = widget->mapTo(&root, QPoint());
        placed.push_back(std::string(widget->metaObject()->className()) + ' ' + widget->objectName().toStdString() + ' '
            + std::to_string(at.x()) + ',' + std::to_string(at.y()) + ' ' + std::to_string(widget->width()) + 'x'
            + std::to_string(widget->height()));
    }
    return placed;
}

// Pixels of `tall` below the rows of `shortOne` that differ from the window colour at `tall`'s
// top-left corner (the page's margin): a section that grew with the window draws there. The rows
// both have are left to the placements: live figures may redraw between the two pictures.
inline int pixelsBelowUnlikeWindow(const QImage& shortOne, const QImage& tall)
{
    int unlike = 0;
    const QRgb window = tall.pixel(0, 0);
    for (int y = shortOne.height(); y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x)
            unlike += tall.pixel(x, y) != window;
    return unlike;
}

} // namespace tallyvane::TallWindow
