#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"

namespace tallyvane {

// The period of the system page's memory and CPU sections, stored under the range keys by its raw
// value: the live readings, the archive since the start of today, or the archive of seven days.
enum class SystemPeriod { now, today, week };

namespace SystemPeriods {

inline constexpr const char* kMemoryRangeKey = "window.system.memoryRange";
inline constexpr const char* kCPURangeKey = "window.system.cpuRange";

// "now", "today", "week".
std::string_view rawValue(SystemPeriod period);
// "Now", "Today", "7 days".
std::string_view title(SystemPeriod period);
// Whether a stored text is one of the three raw values.
bool isRawValue(std::string_view raw);
// Every value but "today" and "week" reads as now.
SystemPeriod fromRawValue(const std::optional<std::string>& raw);
// The first instant of an archive period (the period has no upper end): the start of the calendar
// day of `now`, or `now` minus 604,800 s. None for the live period.
std::optional<Date> start(SystemPeriod period, Date now, const Calendar& calendar);

} // namespace SystemPeriods

} // namespace tallyvane
