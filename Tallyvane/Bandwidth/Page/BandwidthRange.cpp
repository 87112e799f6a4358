/*
 * Works out both ends of a named time range from the given now, calendar and stored seconds,
 * keeping no state of its own.
 */
#include "Tallyvane/Bandwidth/Page/BandwidthRange.h"

#include <algorithm>
#include <cmath>

namespace tallyvane::BandwidthRange {

namespace {

Date storedInstant(double seconds, Date now)
{
    return std::isfinite(seconds) ? dateFromUnixSeconds(seconds) : now;
}

} // namespace

Date start(std::string_view range, double fromTimestamp, double toTimestamp, Date now, const Calendar& calendar)
{
    // At 10:25:40 the start is 09:25:00.
    if (range == "recent")
        return dateFromUnixSeconds(std::floor((unixSeconds(now) - 3'600) / 60) * 60);
    // 518,400 seconds are six days of 86,400; with today that makes seven.
    if (range == "week")
        return calendar.startOfDay(now - Seconds(518'400));
    if (range == "month")
        return calendar.startOfDay(now - Seconds(2'505'600));
    if (range == "custom")
        return calendar.startOfDay(std::min(storedInstant(fromTimestamp, now), storedInstant(toTimestamp, now)));
    return calendar.startOfDay(now);
}

Date end(std::string_view range, double fromTimestamp, double toTimestamp, Date now, const Calendar& calendar)
{
    if (range != "custom")
        return now;
    const Date later = std::max(storedInstant(fromTimestamp, now), storedInstant(toTimestamp, now));
    // When the later day is today, the next midnight is still ahead, so the range ends now.
    return std::min(calendar.startOfNextDay(later), now);
}

} // namespace tallyvane::BandwidthRange
