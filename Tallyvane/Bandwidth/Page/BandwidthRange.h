#pragma once

#include <string_view>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"

// The instants of the bandwidth page's time range. An item belongs to the range when its time is
// at or after the start and before the end. Pure; any thread.
namespace tallyvane::BandwidthRange {

inline constexpr std::string_view kRanges[] = { "recent", "today", "week", "month", "custom" };
inline constexpr std::string_view kRangeTitles[] = { "Recent hour", "Today", "7 days", "30 days", "Custom" };

// "recent": an hour ago floored to the minute; "week" and "month": the start of the day six and 29
// days (of seconds) back; "custom": the start of the day of the earlier stored instant; anything
// else: the start of today. Stored instants are seconds since 1970; a non-finite one counts as now.
Date start(std::string_view range, double fromTimestamp, double toTimestamp, Date now, const Calendar& calendar);

// Now, but for "custom": the start of the day after the later stored instant, or now when earlier.
Date end(std::string_view range, double fromTimestamp, double toTimestamp, Date now, const Calendar& calendar);

} // namespace tallyvane::BandwidthRange
