#include "Tallyvane/Kit/ReadableLinks.h"

#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

QPalette withReadableLinks(QPalette palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const bool dark = window.lightness() < 128;
    // On the window, the cards laid over it and the fields: a desktop's dark grey may be a good deal
    // lighter than ours.
    const auto set = [&](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::All, role, readableOn(colour, { window, panelOver(window), base }));
    };
    set(QPalette::Link, dark ? QColor(64, 156, 255) : QColor(0, 88, 208));
    set(QPalette::LinkVisited, dark ? QColor(200, 140, 255) : QColor(128, 40, 180));
    return palette;
}

QColor readableLink(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    return readableOn(palette.color(QPalette::Active, QPalette::Link),
        { window, panelOver(window), palette.color(QPalette::Active, QPalette::Base) });
}

} // namespace tallyvane
