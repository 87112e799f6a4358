#pragma once

#include <chrono>

#include "MeterCore/AppSettings.h"

namespace tallyvane::RefreshIntervals {

// The intervals the loops wait, bounded where they are used: a stored 0 or a negative number
// would make a loop poll every few seconds, and a huge one overflow the figures built on it
// (the waits, the tolerances of gaps between readings).
inline constexpr std::chrono::seconds kShortestModelInterval { 60 };
inline constexpr std::chrono::seconds kLongestModelInterval { 24 * 3600 };
inline constexpr std::chrono::seconds kShortestWeatherInterval { 30 * 60 };
inline constexpr std::chrono::seconds kLongestWeatherInterval { 180 * 60 };

std::chrono::seconds models(const AppSettings& settings);
std::chrono::seconds weather(const AppSettings& settings);

} // namespace tallyvane::RefreshIntervals
