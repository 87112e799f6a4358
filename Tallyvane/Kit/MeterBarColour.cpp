/*
 * Hands PaletteFollower a closure that refills the bar with its current fraction and marker,
 * holding the colour by copy because it can outlive this call.
 */
#include "Tallyvane/Kit/MeterBarColour.h"

#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/PaletteFollower.h"
#include "Tallyvane/Kit/MenuGraphics.h"

namespace tallyvane {

void followFillColour(MenuMeterBar& bar, const NamedColor& colour)
{
    PaletteFollower::follow(bar, PaletteFollower::Aspect::content,
        [&bar, colour] { bar.setFill(bar.fraction(), bar.marker(), colour.resolve()); });
}

} // namespace tallyvane
