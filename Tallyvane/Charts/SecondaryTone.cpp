#include "Tallyvane/Charts/SecondaryTone.h"

#include <algorithm>
#include <array>

#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

QColor secondaryTone(QColor text, const QColor& ground)
{
    // The text at `opacity` as drawn over `below`.
    const auto over = [&](const QColor& below, double opacity) {
        return QColor::fromRgbF(float(below.redF() + (text.redF() - below.redF()) * opacity),
            float(below.greenF() + (text.greenF() - below.greenF()) * opacity),
            float(below.blueF() + (text.blueF() - below.blueF()) * opacity));
    };
    // Read on the window and on the cards and tiles laid over it, whose ground is a touch nearer
    // the text.
    const auto reads = [&](double opacity) {
        return std::ranges::all_of(std::array { ground, panelOver(ground) },
            [&](const QColor& below) { return contrastRatio(over(below, opacity), below) >= kReadableContrast; });
    };
    double opacity = 0.55;
    while (opacity < 1 && !reads(opacity))
        opacity = std::min(1.0, opacity + 0.05);
    text.setAlphaF(float(opacity));
    return text;
}

QColor secondaryTone(const QPalette& palette)
{
    return secondaryTone(palette.color(QPalette::WindowText), palette.color(QPalette::Window));
}

} // namespace tallyvane
