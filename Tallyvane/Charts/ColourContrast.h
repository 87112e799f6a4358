#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>
#include <initializer_list>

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

// The faint panels pages and dropdowns lay over the window (cards, tiles, tinted rows): the window
// with this much of the opposite ink over it. Text that reads on the window reads on them too.
inline constexpr float kPanelInk = 0.06f;
QColor panelOver(const QColor& window);

// `colour` moved step by step towards white on a dark ground (towards black on a light one; the
// first ground decides) until it reads at 4.5:1 on every ground.
QColor readableOn(QColor colour, std::initializer_list<QColor> grounds);

// The ink for text written on a filled shape: white or black, whichever stands out more from the
// fill. One of the two always reads at 4.5:1 or more; white on orange or yellow reads at under 2:1.
inline QColor inkOn(const QColor& fill)
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    return contrastRatio(white, fill) >= contrastRatio(black, fill) ? white : black;
}

} // namespace tallyvane
