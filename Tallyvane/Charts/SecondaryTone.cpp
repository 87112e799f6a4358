#include "Tallyvane/Charts/SecondaryTone.h"

#include <algorithm>

#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

QColor secondaryTone(QColor text, const QColor& ground)
{
    const auto over = [&](double opacity) {
        return QColor::fromRgbF(float(ground.redF() + (text.redF() - ground.redF()) * opacity),
            float(ground.greenF() + (text.greenF() - ground.greenF()) * opacity),
            float(ground.blueF() + (text.blueF() - ground.blueF()) * opacity));
    };
    double opacity = 0.55;
    while (opacity < 1 && contrastRatio(over(opacity), ground) < kReadableContrast)
        opacity = std::min(1.0, opacity + 0.05);
    text.setAlphaF(float(opacity));
    return text;
}

QColor secondaryTone(const QPalette& palette)
{
    return secondaryTone(palette.color(QPalette::WindowText), palette.color(QPalette::Window));
}

} // namespace tallyvane
