#include "Tallyvane/Kit/ReadableLinks.h"

#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

namespace {

// `colour` moved towards white on a dark look (black on a light one) until it reads at 4.5:1 on
// both the window and the fields: a desktop's dark grey may be a good deal lighter than ours.
QColor readableOn(QColor colour, const QColor& window, const QColor& base, bool dark)
{
    const QColor towards = dark ? Qt::white : Qt::black;
    const auto reads
        = [&](const QColor& c) { return contrastRatio(c, window) >= 4.5 && contrastRatio(c, base) >= 4.5; };
    for (int step = 1; step <= 20 && !reads(colour); ++step) {
        const double t = step / 20.0;
        colour = QColor::fromRgbF(float(colour.redF() + (towards.redF() - colour.redF()) * t),
            float(colour.greenF() + (towards.greenF() - colour.greenF()) * t),
            float(colour.blueF() + (towards.blueF() - colour.blueF()) * t));
    }
    return colour;
}

} // namespace

QPalette withReadableLinks(QPalette palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const bool dark = window.lightness() < 128;
    const auto set = [&](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::All, role, readableOn(colour, window, base, dark));
    };
    set(QPalette::Link, dark ? QColor(64, 156, 255) : QColor(0, 88, 208));
    set(QPalette::LinkVisited, dark ? QColor(200, 140, 255) : QColor(128, 40, 180));
    return palette;
}

} // namespace tallyvane
