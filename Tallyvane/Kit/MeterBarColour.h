#pragma once

namespace tallyvane {

class MenuMeterBar;
class NamedColor;

// Fills `bar` in what `colour` resolves to in the appearance in force, and again each time the desktop turns light or
// dark, as a bar built then would be filled; its fraction and marker stay.
void followFillColour(MenuMeterBar& bar, const NamedColor& colour);

} // namespace tallyvane
