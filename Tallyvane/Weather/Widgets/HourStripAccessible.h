#pragma once

namespace tallyvane {
class HourStripView;
}

namespace tallyvane::HourStripAccessible {

// Offers every hour strip to assistive technology as one element per hour, each with its parts
// (HourStripView::partText) as children, as a column of labels per hour was offered. Safe to call
// more than once.
void install();

// Tells assistive technology that the hour `cell` of `strip`, with its parts, came into the strip's
// scrolled area or left it.
void tellShown(HourStripView& strip, int cell, bool shown);

} // namespace tallyvane::HourStripAccessible
