#include "WeatherCore/CombinedPoint.h"

namespace tallyvane {

std::string_view CombinedPoint::agreement() const
{
    if (contributors < 2)
        return "Single source";
    const double spread = high - low;
    if (spread <= 2)
        return "Close agreement";
    if (spread <= 5)
        return "Mixed agreement";
    return "Sources differ"; // also for a spread that is not a number
}

} // namespace tallyvane
