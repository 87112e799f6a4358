#include "Tallyvane/Charts/ChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tallyvane::ChartScale {

namespace {

// A round step (1, 2 or 5 times a power of ten) and how its multiples are written exactly.
struct ValueStep {
    double step = 1;
    double unit = 1;
    double divisor = 1;

    // Whole multiples of the step, divided by a power of ten below 1, so 0.6 is written as 6 / 10
    // and not as 3 * 0.2 = 0.6000000000000001.
    double multiple(double n) const { return n == 0 ? 0.0 : n * unit / divisor; }
};

ValueStep valueStep(double low, double high, int count)
{
    const double rough = (high - low) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude * 10;
    for (double factor : { 1.0, 2.0, 5.0, 10.0 })
        if (factor * magnitude >= rough) {
            step = factor * magnitude;
            break;
        }
    const double divisor = magnitude < 1 ? std::round(1 / magnitude) : 1;
    return { step, magnitude < 1 ? step / magnitude : step, divisor };
}

// Steps under a minute keep a chart marked in the first minute of its readings; steps of two weeks
// and more keep a month or a year of readings down to a handful of marks.
constexpr std::array<double, 26> kTimeSteps { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 2 * 3600,
    3 * 3600, 6 * 3600, 12 * 3600, 86400, 2 * 86400, 7 * 86400, 14 * 86400, 30 * 86400, 60 * 86400, 90 * 86400,
    180 * 86400, 365 * 86400 };

// Whether [low, high] is a range that marks can be set in.
bool markable(double low, double high, int count)
{
    return std::isfinite(low) && std::isfinite(high) && high > low && count >= 1;
}

// The finest step that sets at most `count` marks apart over the range.
std::size_t timeStepIndex(double low, double high, int count)
{
    for (std::size_t i = 0; i < kTimeSteps.size(); ++i)
        if ((high - low) / kTimeSteps[i] <= std::max(count, 1))
            return i;
    return kTimeSteps.size() - 1;
}

std::vector<double> timeTicksAt(double low, double high, const Calendar& calendar, double step, int count)
{
    std::vector<double> ticks;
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

struct TimeMarks {
    double step = 1;
    std::vector<double> ticks;
};

TimeMarks marksOfStep(double low, double high, const Calendar& calendar, std::size_t index, int count)
{
    return { kTimeSteps[index], timeTicksAt(low, high, calendar, kTimeSteps[index], count) };
}

// Whichever marks are nearer `count` in number, the coarser on a tie.
TimeMarks nearerMarks(TimeMarks coarser, TimeMarks finer, int count)
{
    const auto away = [count](const TimeMarks& marks) { return std::abs(int(marks.ticks.size()) - count); };
    return away(finer) < away(coarser) ? std::move(finer) : std::move(coarser);
}

// The finest step that sets at most `count` marks apart. Its marks stand at round times, so it can
// leave far fewer than `count` inside the range (a 30-day step over 29 days leaves one); below
// `count` - 1 the finer step's marks are taken when they come nearer `count`.
TimeMarks timeMarks(double low, double high, const Calendar& calendar, int count)
{
    const std::size_t index = timeStepIndex(low, high, count);
    if (!markable(low, high, count))
        return { kTimeSteps[index], {} };
    TimeMarks marks = marksOfStep(low, high, calendar, index, count);
    if (int(marks.ticks.size()) >= count - 1 || index == 0)
        return marks;
    return nearerMarks(std::move(marks), marksOfStep(low, high, calendar, index - 1, count), count);
}

} // namespace

std::vector<double> valueTicks(double low, double high, int count)
{
    std::vector<double> ticks;
    if (!markable(low, high, count))
        return ticks;
    const ValueStep step = valueStep(low, high, count);
    for (double n = std::ceil(low / step.step); n * step.step <= high + step.step * 1e-9; n += 1)
        ticks.push_back(step.multiple(n));
    return ticks;
}

std::pair<double, double> markedRange(double low, double high, int count)
{
    if (!markable(low, high, count))
        return { low, high };
    // A wider range may call for a coarser step, whose marks the widened ends can miss: widen again
    // until the step holds (once or twice at most).
    for (int pass = 0; pass < 4; ++pass) {
        const ValueStep step = valueStep(low, high, count);
        const double lower = step.multiple(std::floor(low / step.step + 1e-9));
        const double upper = step.multiple(std::ceil(high / step.step - 1e-9));
        if (lower == low && upper == high)
            break;
        low = lower;
        high = upper;
    }
    return { low, high };
}

double timeStep(double low, double high, const Calendar& calendar, int count)
{
    return timeMarks(low, high, calendar, count).step;
}

std::vector<double> timeTicks(double low, double high, const Calendar& calendar, int count)
{
    return timeMarks(low, high, calendar, count).ticks;
}

std::vector<double> timeTicksNear(double low, double high, const Calendar& calendar, int count)
{
    if (!markable(low, high, count))
        return {};
    const std::size_t index = timeStepIndex(low, high, count);
    TimeMarks marks = marksOfStep(low, high, calendar, index, count);
    if (index == 0)
        return marks.ticks;
    return nearerMarks(std::move(marks), marksOfStep(low, high, calendar, index - 1, count), count).ticks;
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

std::pair<double, double> automaticRange(double low, double high, bool includeZero)
{
    const auto [paddedLow, paddedHigh] = paddedRange(low, high, includeZero);
    return markedRange(paddedLow, paddedHigh, kValueMarks);
}

} // namespace tallyvane::ChartScale
