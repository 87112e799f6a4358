#pragma once

#include "Tallyvane/Charts/ChartContent.h"

namespace tallyvane {

// The `symbolRadius` at which a point mark of `symbol` covers `size` square points: a chart's
// symbol size is the symbol's area, whatever its shape.
double symbolRadiusForSize(ChartSymbol symbol, double size);

} // namespace tallyvane
