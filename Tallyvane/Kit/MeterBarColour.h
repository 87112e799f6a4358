#pragma once

namespace tallyvane {

class MenuMeterBar;
class NamedColor;

// Fills `bar` (one without a marker) in what `colour` resolves to in the appearance in force, and again each time the
// desktop turns light or dark, as a bar built then would be filled.
void followFillColour(MenuMeterBar& bar, const NamedColor& colour);

} // namespace tallyvane
