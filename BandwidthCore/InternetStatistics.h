#pragma once

#include <optional>
#include <vector>

#include "MeterCore/InternetCheck.h"

namespace tallyvane::InternetStatistics {

// The value at position ceil(p × n) of the finite, non-negative values sorted (p clamped to 0…1,
// NaN as 0); for exactly p = 0.5 and an even count, the mean of the two middle values. No value
// when nothing usable is given.
std::optional<double> percentile(const std::vector<double>& values, double p);

// The median change in milliseconds between time-adjacent successful checks less than 130 s
// apart; no value with fewer than three such pairs.
std::optional<double> jitter(const std::vector<InternetCheck>& checks);

} // namespace tallyvane::InternetStatistics
