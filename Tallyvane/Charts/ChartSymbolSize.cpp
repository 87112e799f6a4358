#include "Tallyvane/Charts/ChartSymbolSize.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tallyvane {

namespace {

// The area of each shape ChartView draws at radius 1.
double unitArea(ChartSymbol symbol)
{
    switch (symbol) {
    case ChartSymbol::circle:
        return std::numbers::pi;
    case ChartSymbol::square:
        return 1.8 * 1.8;
    case ChartSymbol::diamond:
        return 2.4 * 2.4 / 2;
    case ChartSymbol::triangle:
        return 2.2 * 2.0 / 2;
    case ChartSymbol::cross: {
        // Two bars 0.6 wide and 2 × (1.2√2 − 0.3) long, crossing in a 0.6 square.
        const double length = 2 * (1.2 * std::numbers::sqrt2 - 0.3);
        return 2 * 0.6 * length - 0.6 * 0.6;
    }
    }
    return std::numbers::pi;
}

} // namespace

double symbolRadiusForSize(ChartSymbol symbol, double size)
{
    return std::sqrt(std::max(size, 0.0) / unitArea(symbol));
}

} // namespace tallyvane
