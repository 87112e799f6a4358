/*
 * Mixes a window colour into a faint panel tone and shifts text colours until they contrast enough
 * with their grounds.
 */
#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

QColor panelOver(const QColor& window)
{
    const QColor ink = window.lightness() < 128 ? Qt::white : Qt::black;
    // With 0.06 of ink, a black window's channels rise from 0 to 0.06 and a white window's fall
    // from 1 to 0.94.
    const auto towardsInk = [](float from, float to) { return from + (to - from) * kPanelInk; };
    return QColor::fromRgbF(towardsInk(window.redF(), ink.redF()), towardsInk(window.greenF(), ink.greenF()),
        towardsInk(window.blueF(), ink.blueF()));
}

QColor readableOn(QColor colour, std::initializer_list<QColor> grounds)
{
    if (grounds.size() == 0)
        return colour;
    const QColor towards = grounds.begin()->lightness() < 128 ? Qt::white : Qt::black;
    const auto reads = [&](const QColor& c) {
        return std::ranges::all_of(grounds, [&](const QColor& ground) { return contrastRatio(c, ground) >= 4.5; });
    };
    // Each step starts from the already moved colour, so the shifts compound: 5% of the way, then
    // 10% of what is left. Step 20 has t = 1 and lands on white or black itself, which bounds the
    // loop.
    for (int step = 1; step <= 20 && !reads(colour); ++step) {
        const double t = step / 20.0;
        colour = QColor::fromRgbF(float(colour.redF() + (towards.redF() - colour.redF()) * t),
            float(colour.greenF() + (towards.greenF() - colour.greenF()) * t),
            float(colour.blueF() + (towards.blueF() - colour.blueF()) * t));
    }
    return colour;
}

} // namespace tallyvane
