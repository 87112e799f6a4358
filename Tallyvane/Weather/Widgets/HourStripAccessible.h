#pragma once

namespace tallyvane::HourStripAccessible {

// Offers every hour strip to assistive technology as one element per hour, each with its parts
// (HourStripView::partText) as children, as a column of labels per hour was offered. Safe to call
// more than once.
void install();

} // namespace tallyvane::HourStripAccessible
