#include "Tallyvane/Charts/ChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tallyvane::ChartScale {

std::vector<double> valueTicks(double low, double high, int count)
{
    std::vector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low || count < 1)
        return ticks;
    const double rough = (high - low) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude * 10;
    for (double factor : { 1.0, 2.0, 5.0, 10.0 })
        if (factor * magnitude >= rough) {
            step = factor * magnitude;
            break;
        }
    // Whole multiples of the step, divided by a power of ten below 1, so 0.6 is written as 6 / 10
    // and not as 3 * 0.2 = 0.6000000000000001.
    const double factor = step / magnitude;
    const double divisor = magnitude < 1 ? std::round(1 / magnitude) : 1;
    const double unit = magnitude < 1 ? factor : step;
    for (double n = std::ceil(low / step); n * step <= high + step * 1e-9; n += 1)
        ticks.push_back(n == 0 ? 0.0 : n * unit / divisor);
    return ticks;
}

double timeStep(double low, double high, int count)
{
    // Steps under a minute keep a chart marked in the first minute of its readings.
    static constexpr std::array<double, 21> steps { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 2 * 3600,
        3 * 3600, 6 * 3600, 12 * 3600, 86400, 2 * 86400, 7 * 86400, 30 * 86400 };
    for (double candidate : steps)
        if ((high - low) / candidate <= std::max(count, 1))
            return candidate;
    return steps.back();
}

std::vector<double> timeTicks(double low, double high, const Calendar& calendar, int count)
{
    std::vector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || high <= low || count < 1)
        return ticks;
    const double step = timeStep(low, high, count);
    // Round steps are counted from local midnight so marks read 12:00, 6:00 PM, ...
    const double midnight = unixSeconds(calendar.startOfDay(dateFromUnixSeconds(low)));
    if (step >= 86400) {
        const int days = int(step / 86400);
        Date day = calendar.startOfDay(dateFromUnixSeconds(low));
        if (unixSeconds(day) < low)
            day = calendar.startOfNextDay(day);
        while (unixSeconds(day) <= high && int(ticks.size()) < count * 2) {
            ticks.push_back(unixSeconds(day));
            day = calendar.addingDays(day, days);
        }
    } else {
        for (double value = midnight + std::ceil((low - midnight) / step) * step; value <= high; value += step)
            ticks.push_back(value);
    }
    return ticks;
}

std::pair<double, double> paddedRange(double low, double high, bool includeZero)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return { 0, 1 };
    if (includeZero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    if (high - low < 1e-12) {
        // Nothing but zeros on an axis that holds zero: the range rises from it, never below.
        if (includeZero && high == 0)
            return { 0, 1 };
        const double pad = std::abs(high) > 0 ? std::abs(high) * 0.1 : 1;
        return { low - pad, high + pad };
    }
    return { low, high };
}

std::pair<double, double> markedRange(double low, double high, int count)
{
    // Widening can make the step grow, which can leave an end past the marks again: a few rounds
    // settle it (the step grows at most once or twice).
    for (int round = 0; round < 4; ++round) {
        const auto ticks = valueTicks(low, high, count);
        if (ticks.size() < 2)
            return { low, high };
        const double step = ticks[1] - ticks[0];
        const double first = ticks.front() > low + step * 1e-9 ? ticks.front() - step : ticks.front();
        const double last = ticks.back() < high - step * 1e-9 ? ticks.back() + step : ticks.back();
        if (first >= low && last <= high)
            break;
        low = std::min(low, first);
        high = std::max(high, last);
    }
    return { low, high };
}

} // namespace tallyvane::ChartScale
