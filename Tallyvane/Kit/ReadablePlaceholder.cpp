/*
 * Sets the placeholder colour in every colour group to one tone derived from the current group's
 * text and base.
 */
#include "Tallyvane/Kit/ReadablePlaceholder.h"

#include "Tallyvane/Charts/SecondaryTone.h"

namespace tallyvane {

QPalette withReadablePlaceholder(QPalette palette)
{
    palette.setColor(QPalette::All, QPalette::PlaceholderText,
        secondaryTone(palette.color(QPalette::Text), palette.color(QPalette::Base)));
    return palette;
}

} // namespace tallyvane
