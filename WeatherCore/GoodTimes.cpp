/*
 * Finds the best stretches of consecutive hours for being outdoors. goodTimes limits the series to
 * the horizon, gives each hour a verdict from meetsCriteria and a score from penalty, then slides
 * a window over both. Passing windows are ranked by mean penalty and taken greedily without
 * overlap. The span check relies on upcoming returning the points in ascending time.
 */
#include "WeatherCore/GoodTimes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "WeatherCore/WeatherInsights.h"

namespace tallyvane::WeatherInsights {

namespace {

constexpr double kHour = 3600;
constexpr double kLateTolerance = 60; // a point up to a minute late still continues the window
constexpr double kComfortLow = 18;
constexpr double kComfortHigh = 26;
constexpr double kIdealTemperature = 22;
constexpr double kDryRainChance = 20;
constexpr double kDryRainMm = 0.2;
constexpr double kLightWind = 20;
constexpr double kLightGust = 32;
constexpr double kLowUV = 5;
constexpr double kMissingValuePenalty = 3;
constexpr double kDaylightUVGuess = 8;

// Comparisons are written as negated passes so that a NaN fails the rule.
bool meetsCriteria(const CombinedPoint& p, const Criteria& criteria, const DaylightTest& isDaylight)
{
    // Judged at the middle of the hour, 30 minutes after the point's time.
    if (criteria.daylight && !isDaylight(p.time + Seconds(kHour / 2)))
        return false;
    // A missing rain chance fails the rule, while a missing amount is tolerated; a chance of 20
    // passes but 0.2 mm does not. In the wind rule below, wind is required and gust optional in
    // the same way.
    if (criteria.dry && !(p.rainChance && *p.rainChance <= kDryRainChance && (!p.rainMm || *p.rainMm < kDryRainMm)))
        return false;
    if (criteria.lightWind && !(p.windKph && *p.windKph <= kLightWind && (!p.gustKph || *p.gustKph <= kLightGust)))
        return false;
    if (criteria.comfortable && !(p.temperature >= kComfortLow && p.temperature <= kComfortHigh))
        return false;
    if (criteria.lowUV && !(p.clearSkyUV && *p.clearSkyUV <= kLowUV))
        return false;
    return true;
}

// At 24 degrees with wind 10, rain chance 30 and UV 4 the sum is 2 + 2 + 3 + 0.6 = 7.6.
double penalty(const CombinedPoint& p, const Criteria& criteria, const DaylightTest& isDaylight)
{
    double total = std::fabs(p.temperature - kIdealTemperature);
    total += p.windKph ? 0.2 * *p.windKph : kMissingValuePenalty;
    total += p.rainChance ? 0.1 * *p.rainChance : kMissingValuePenalty;
    if (!criteria.lowUV) {
        // An unknown UV counts as 8 in daylight, adding 1.2, so a missing value does not score
        // like a UV of 0.
        const double uv = p.clearSkyUV ? *p.clearSkyUV : (isDaylight(p.time) ? kDaylightUVGuess : 0);
        total += 0.15 * uv;
    }
    return total;
}

bool overlaps(const Window& a, const Window& b)
{
    // Ends are exclusive: a window ending at 14:00 and one starting at 14:00 do not overlap.
    return !(a.end() <= b.start() || b.end() <= a.start());
}

} // namespace

std::vector<Window> goodTimes(const std::vector<CombinedPoint>& series, Date now, int windowHours,
    const Criteria& criteria, const DaylightTest& isDaylight, int maximum, double horizonHours)
{
    if (windowHours < 1 || maximum < 1)
        return {};
    // Without a test (no place chosen) every hour counts as daylight.
    const DaylightTest daylight = isDaylight ? isDaylight : DaylightTest([](Date) { return true; });
    std::vector<CombinedPoint> candidates;
    for (auto& point : upcoming(series, now, horizonHours)) {
        if (point.time >= now - Seconds(kHour / 2))
            candidates.push_back(std::move(point));
    }
    const auto n = static_cast<std::size_t>(windowHours);
    if (candidates.size() < n)
        return {};

    // Each hour is judged once; the windows then only combine the verdicts.
    std::vector<bool> fits;
    std::vector<double> penalties;
    for (const auto& point : candidates) {
        fits.push_back(meetsCriteria(point, criteria, daylight));
        penalties.push_back(penalty(point, criteria, daylight));
    }

    // Three hours may span at most 2 * 3600 + 60 = 7260 seconds, so a window across a missing hour
    // is skipped.
    const double longestSpan = double(n - 1) * kHour + kLateTolerance;
    std::vector<Window> recorded;
    for (std::size_t o = 0; o + n <= candidates.size(); ++o) {
        const auto first = candidates.begin() + static_cast<std::ptrdiff_t>(o);
        const auto last = first + static_cast<std::ptrdiff_t>(n);
        if (!((last - 1)->time - first->time <= Seconds(longestSpan)))
            continue;
        if (!std::all_of(fits.begin() + static_cast<std::ptrdiff_t>(o),
                fits.begin() + static_cast<std::ptrdiff_t>(o + n), [](bool fit) { return fit; }))
            continue;
        double sum = 0;
        for (std::size_t i = o; i < o + n; ++i)
            sum += penalties[i];
        // A NaN would break the ordering below; such a window simply ranks last.
        const double mean = sum / double(n);
        recorded.push_back(Window { std::vector<CombinedPoint>(first, last),
            std::isnan(mean) ? std::numeric_limits<double>::infinity() : mean });
    }

    // Equal penalties keep their candidate order, so the earlier window wins.
    std::stable_sort(
        recorded.begin(), recorded.end(), [](const Window& a, const Window& b) { return a.penalty < b.penalty; });
    std::vector<Window> selected;
    for (auto& window : recorded) {
        if (selected.size() >= static_cast<std::size_t>(maximum))
            break;
        // An accepted window bars the lower-ranked ones that share time with it, so fewer than
        // maximum may be returned.
        if (std::none_of(selected.begin(), selected.end(), [&](const Window& s) { return overlaps(s, window); }))
            selected.push_back(std::move(window));
    }
    std::sort(selected.begin(), selected.end(), [](const Window& a, const Window& b) { return a.start() < b.start(); });
    return selected;
}

} // namespace tallyvane::WeatherInsights
