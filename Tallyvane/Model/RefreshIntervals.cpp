/*
 * Bounds the stored interval settings on each call, leaving the settings themselves unchanged.
 */
#include "Tallyvane/Model/RefreshIntervals.h"

#include <algorithm>

namespace tallyvane::RefreshIntervals {

std::chrono::seconds models(const AppSettings& settings)
{
    // A stored 10 gives 60 seconds, and 100,000 gives 86,400.
    return std::clamp(
        std::chrono::seconds(settings.modelIntervalSeconds), kShortestModelInterval, kLongestModelInterval);
}

std::chrono::seconds weather(const AppSettings& settings)
{
    return std::clamp(
        std::chrono::seconds(settings.weatherIntervalSeconds), kShortestWeatherInterval, kLongestWeatherInterval);
}

} // namespace tallyvane::RefreshIntervals
