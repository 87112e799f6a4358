#pragma once

#include <QColor>

#include "Tallyvane/Charts/TextStyles.h"

namespace tallyvane::MenuDropdown {

// Every dropdown page is this wide; the status-item popups, the preview export and the system
// dropdown take their width from here.
inline constexpr int width = 320;
// Vertical spacing between the blocks of a page, and the padding around them.
inline constexpr int spacing = 12;
inline constexpr int contentWidth = width - 2 * spacing;

// The secondary text colour of the current palette: a tile's title unless its creator gives one.
inline QColor secondaryColor()
{
    return TextStyles::color(Tone::secondary);
}

} // namespace tallyvane::MenuDropdown
