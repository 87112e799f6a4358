#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tallyvane {

// The relative luminance of an opaque colour, as the accessibility guidelines define it.
inline double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast ratio (1 to 21) of two luminances.
inline double contrastRatio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast ratio of two opaque colours.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    return contrastRatio(relativeLuminance(a), relativeLuminance(b));
}

} // namespace tallyvane
