/*
 * Computes order statistics over connection checks. The jitter figure pairs neighbouring checks in
 * time, collects the differences of their durations and takes the median through percentile, which
 * does its own filtering and sorting on a copy.
 */
#include "BandwidthCore/InternetStatistics.h"

#include <algorithm>
#include <cmath>

namespace tallyvane::InternetStatistics {

std::optional<double> percentile(const std::vector<double>& values, double p)
{
    std::vector<double> kept;
    kept.reserve(values.size());
    std::copy_if(
        values.begin(), values.end(), std::back_inserter(kept), [](double v) { return std::isfinite(v) && v >= 0; });
    if (kept.empty())
        return std::nullopt;
    std::sort(kept.begin(), kept.end());
    const std::size_t n = kept.size();
    if (p == 0.5 && n % 2 == 0)
        return (kept[n / 2 - 1] + kept[n / 2]) / 2;
    // NaN is handled apart because std::clamp would let it through, and converting it to an
    // integer is undefined.
    const double clamped = std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0);
    // Positions count from 1, so p = 0 is raised to the smallest value. With five values and p =
    // 0.9, ceil(4.5) picks the fifth.
    const auto position = std::clamp<std::size_t>(std::size_t(std::ceil(clamped * double(n))), 1, n);
    return kept[position - 1];
}

std::optional<double> jitter(const std::vector<InternetCheck>& checks)
{
    // Sorted as a copy, so callers may pass the checks in any order.
    std::vector<InternetCheck> ordered = checks;
    std::stable_sort(
        ordered.begin(), ordered.end(), [](const InternetCheck& a, const InternetCheck& b) { return a.time < b.time; });
    std::vector<double> differences;
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        const auto& earlier = ordered[i - 1];
        const auto& later = ordered[i];
        // A failure or a pause of 130 s or more breaks the chain.
        if (earlier.success && later.success && (later.time - earlier.time).count() < 130)
            differences.push_back(std::abs(later.milliseconds - earlier.milliseconds));
    }
    if (differences.size() < 3)
        return std::nullopt;
    // Successful durations of 20, 30, 25 and 45 ms, closely spaced, differ by 10, 5 and 20, giving
    // 10.
    return percentile(differences, 0.5);
}

} // namespace tallyvane::InternetStatistics
