/*
 * Turns a period into its stored value, its title and the start of its archive span, and reads a
 * stored value back, taking what it doesn't recognise as the live period.
 */
#include "Tallyvane/System/Page/SystemPeriod.h"

namespace tallyvane::SystemPeriods {

std::string_view rawValue(SystemPeriod period)
{
    switch (period) {
    case SystemPeriod::today:
        return "today";
    case SystemPeriod::week:
        return "week";
    case SystemPeriod::now:
        break;
    }
    return "now";
}

std::string_view title(SystemPeriod period)
{
    switch (period) {
    case SystemPeriod::today:
        return "Today";
    case SystemPeriod::week:
        return "7 days";
    case SystemPeriod::now:
        break;
    }
    return "Now";
}

bool isRawValue(std::string_view raw)
{
    return raw == "now" || raw == "today" || raw == "week";
}

SystemPeriod fromRawValue(const std::optional<std::string>& raw)
{
    // A missing value equals no text, so it too falls through to now.
    if (raw == "today")
        return SystemPeriod::today;
    if (raw == "week")
        return SystemPeriod::week;
    return SystemPeriod::now;
}

std::optional<Date> start(SystemPeriod period, Date now, const Calendar& calendar)
{
    switch (period) {
    case SystemPeriod::today:
        return calendar.startOfDay(now);
    case SystemPeriod::week:
        // 7 × 86,400 s: a span that rolls with the clock and, unlike today's, ignores calendar
        // days.
        return now - Seconds(604'800);
    case SystemPeriod::now:
        break;
    }
    return std::nullopt;
}

} // namespace tallyvane::SystemPeriods
