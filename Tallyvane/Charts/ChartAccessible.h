#pragma once

namespace tallyvane::ChartAccessible {

// Offers every chart to assistive technology as a chart element whose children are its mark
// elements (ChartContent::markElements, then markSource), each read with its own label and value.
// Safe to call more than once.
void install();

} // namespace tallyvane::ChartAccessible
