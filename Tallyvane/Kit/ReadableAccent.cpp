/*
 * Picks a fill and text colour from a palette: the highlight pair if it already suits, otherwise
 * the highlight shifted in lightness until the text reads on it.
 */
#include "Tallyvane/Kit/ReadableAccent.h"

#include <algorithm>

#include "Tallyvane/Charts/ColourContrast.h"

namespace tallyvane {

ReadableAccent readableAccent(const QPalette& palette, QPalette::ColorGroup group)
{
    constexpr double kReadable = 4.5;
    const bool darkLook = palette.color(group, QPalette::Button).lightness() < 128;
    const QColor highlighted = palette.color(group, QPalette::HighlightedText);
    const QColor window = palette.color(group, QPalette::Window);
    QColor text = darkLook ? (window.lightness() < 128 ? window : QColor(Qt::black))
                           : (highlighted.lightness() >= 128 ? highlighted : QColor(Qt::white));
    QColor fill = palette.color(group, QPalette::Highlight);
    // Contrast alone does not keep the pair: on a dark look, light highlighted text is refused
    // even at 7:1, since the fill there must be the lighter of the two.
    if (contrastRatio(fill, highlighted) >= kReadable && (highlighted.lightness() < 128) == darkLook)
        return { fill, highlighted };
    // At 0.02 a step, 50 steps span the whole lightness range, so the loop ends even if the ratio
    // is never reached.
    for (int step = 0; step < 50 && contrastRatio(fill, text) < kReadable; ++step) {
        const float lightness = std::clamp(fill.lightnessF() + (darkLook ? 0.02f : -0.02f), 0.0f, 1.0f);
        fill = QColor::fromHslF(fill.hslHueF(), fill.hslSaturationF(), lightness);
    }
    return { fill, text };
}

} // namespace tallyvane
