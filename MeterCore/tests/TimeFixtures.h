#pragma once

#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane::fixtures {

// 2025-03-01T10:00:00Z, a whole hour.
inline constexpr double t0 = 1'740'823'200;

inline Date at(double offset)
{
    return dateFromUnixSeconds(t0 + offset);
}

// The buckets' starts as seconds after t0.
template <class Bucket> std::vector<double> startOffsets(const std::vector<Bucket>& buckets)
{
    std::vector<double> result;
    for (const auto& bucket : buckets)
        result.push_back(unixSeconds(bucket.start) - t0);
    return result;
}

} // namespace tallyvane::fixtures
