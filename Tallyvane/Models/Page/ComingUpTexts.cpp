/*
 * Words a reset moment for display: one text tells when it falls, the other how long it is away,
 * both from times passed in rather than a clock read here.
 */
#include "Tallyvane/Models/Page/ComingUpTexts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tallyvane::ComingUpTexts {

std::string resetTime(Date reset, Date now, Date today, const ModelTimeFormat& format)
{
    const std::string clock = format.shortTime(reset);
    if (format.daysBetween(today, reset) == 0)
        return "Today " + clock;
    // 518'400 seconds are six days, short of the week after which a weekday name would repeat.
    if (unixSeconds(reset) - unixSeconds(now) < 518'400)
        return format.abbreviatedWeekday(reset) + " " + clock;
    return format.dayAndMonth(reset) + " " + clock;
}

std::string countdown(Date reset, Date now)
{
    const double seconds = unixSeconds(reset) - unixSeconds(now);
    // The bound also keeps the cast to long long below within range.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15)
        return "\u2014";
    // Whole minutes from whole seconds: 23 h 59 min stays 59 min, where hours × 60 would round down.
    const auto minutes = static_cast<long long>(std::floor(seconds / 60));
    // A reset 30 seconds away floors to 0 minutes and shows as 1, as does one already past.
    if (seconds < 3600)
        return fmt::format("in {} min", std::max(1LL, minutes));
    if (seconds < 86'400)
        return fmt::format("in {} h {} min", minutes / 60, minutes % 60);
    return fmt::format("in {:.1f} days", seconds / 86'400);
}

} // namespace tallyvane::ComingUpTexts
