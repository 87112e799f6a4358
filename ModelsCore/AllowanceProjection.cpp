/*
 * Projects the use of a running allowance window to its reset at two paces, the average since the
 * window began and the pace of the latest readings, and derives from them when the limit would be
 * hit. project() fills the optional paces only when enough of the window or of the readings is
 * available. The lowest, highest and limit queries then work on whichever of the two are present.
 */
#include "ModelsCore/AllowanceProjection.h"

#include <algorithm>
#include <cmath>

namespace tallyvane {

namespace {

constexpr double kSameCycleSeconds = 3'600;
// The share of the window that must have passed before the average pace means something.
constexpr double kAverageShare = 0.07;
// 0.07 × 604,800 comes out as 42,336.00000000001: the comparison forgives what rounding adds.
constexpr double kRoundingSlackSeconds = 1e-6;

std::vector<double> presentProjections(const AllowanceProjection& projection)
{
    std::vector<double> values;
    for (const auto& value : { projection.averageAtReset, projection.recentAtReset }) {
        if (value)
            values.push_back(*value);
    }
    return values;
}

} // namespace

double AllowanceCycleSummary::peakUsed() const
{
    double peak = 0;
    for (const auto& sample : samples)
        peak = std::max(peak, sample.used);
    return samples.empty() ? 0 : peak;
}

std::optional<AllowanceProjection> AllowanceProjection::project(
    Date reset, const std::vector<AllowanceSample>& samples, Date now, double used, double duration)
{
    if (!(reset > now && duration > 0))
        return std::nullopt;
    const Date start = reset - Seconds(duration);
    const double elapsed = (now - start).count();
    // Negative when the reset lies more than one window ahead, so the window hasn't begun at
    // `now`.
    if (!(elapsed >= 0))
        return std::nullopt;
    const double remaining = (reset - now).count();
    AllowanceProjection projection { used, reset, elapsed, duration, std::nullopt, std::nullopt };
    // Too early in the window for any pace to mean something.
    if (elapsed < kAverageShare * duration - kRoundingSlackSeconds)
        return projection;
    // Keeps the average pace for the time left: 20 used after 3,600 s of an 18,000 s window, with
    // 14,400 s to go, gives 20 + 80 = 100. The result isn't capped at 100.
    projection.averageAtReset = used + used / elapsed * remaining;

    std::vector<AllowanceSample> candidates;
    for (const auto& sample : samples) {
        if (sample.time >= start && sample.time <= now && std::fabs((sample.reset - reset).count()) < kSameCycleSeconds)
            candidates.push_back(sample);
    }
    if (candidates.empty())
        return projection;
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    // A seventh of the window, at most a day: 86,400 s for a week, about 2,571 s for five hours.
    const double recentWindow = std::min(duration / 7, 86'400.0);
    const auto& latest = candidates.back();
    // Always finds a sample, since the latest one meets the condition itself.
    const auto& base = *std::find_if(candidates.begin(), candidates.end(),
        [&](const auto& sample) { return sample.time >= latest.time - Seconds(recentWindow); });
    const double span = (latest.time - base.time).count();
    // The readings must span a quarter of the recent window, 21,600 s for a week. This also
    // prevents a division by zero when base and latest are the same sample, and a drop in use
    // gives no recent pace.
    if (span >= 0.25 * recentWindow && latest.used >= base.used)
        projection.recentAtReset = used + remaining * (latest.used - base.used) / span;
    return projection;
}

std::optional<double> AllowanceProjection::lowestAtReset() const
{
    const auto values = presentProjections(*this);
    if (values.empty())
        return std::nullopt;
    return *std::min_element(values.begin(), values.end());
}

std::optional<double> AllowanceProjection::highestAtReset() const
{
    const auto values = presentProjections(*this);
    if (values.empty())
        return std::nullopt;
    return *std::max_element(values.begin(), values.end());
}

std::optional<Date> AllowanceProjection::limitDate(Date now) const
{
    std::optional<double> rate;
    for (const double value : presentProjections(*this)) {
        // Undoes the projection to get the pace back, so `now` must be the time given to
        // project(). With 40 used, 130 projected and 9,000 s left, the pace is 0.01 per second and
        // the limit comes 6,000 s from now.
        const double perSecond = (value - used) / (reset - now).count();
        rate = rate ? std::max(*rate, perSecond) : perSecond;
    }
    if (rate && *rate > 0 && used < 100) {
        const Date limit = now + Seconds((100 - used) / *rate);
        return limit < reset ? std::optional(limit) : std::nullopt;
    }
    // An exhausted allowance is at its limit already, even when no pace is known.
    if (used >= 100)
        return now;
    return std::nullopt;
}

} // namespace tallyvane
