#include "Tallyvane/Kit/ReadableLinks.h"

namespace tallyvane {

QPalette withReadableLinks(QPalette palette)
{
    // Each at least 4.5:1 against the window and the fields of its look.
    const bool dark = palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::All, QPalette::Link, dark ? QColor(64, 156, 255) : QColor(0, 88, 208));
    palette.setColor(QPalette::All, QPalette::LinkVisited, dark ? QColor(200, 140, 255) : QColor(128, 40, 180));
    return palette;
}

} // namespace tallyvane
