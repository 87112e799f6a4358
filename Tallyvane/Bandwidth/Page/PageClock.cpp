/*
 * Turns moments into date-and-time text on the given calendar and hour cycle, and byte counts into
 * whole numbers.
 */
#include "Tallyvane/Bandwidth/Page/PageClock.h"

#include <cmath>

#include <fmt/format.h>

namespace tallyvane {

namespace {

std::string dateText(const LocalDateTime& local, const std::string& time)
{
    return ClockText::abbreviatedDate(local) + " at " + time;
}

} // namespace

std::string PageClock::dateShortTime(Date date) const
{
    const auto local = calendar.local(date);
    return dateText(local, ClockText::hourMinute(local, hourCycle));
}

std::string PageClock::dateStandardTime(Date date) const
{
    const auto local = calendar.local(date);
    std::string time = ClockText::hourMinute(local, hourCycle);
    const auto seconds = fmt::format(":{:02}", int(std::floor(local.second)));
    // Seconds go before the space of "3:05 PM"; without a space, min turns npos into the end.
    time.insert(std::min(time.find(' '), time.size()), seconds);
    return dateText(local, time);
}

std::int64_t clampedBytes(double bytes)
{
    // The negated test also catches NaN.
    if (!(bytes > 0))
        return 0;
    // Casting a double beyond the int64 range is undefined, so the limit comes first.
    return bytes >= 9e18 ? std::int64_t(9'000'000'000'000'000'000) : std::int64_t(bytes);
}

} // namespace tallyvane
