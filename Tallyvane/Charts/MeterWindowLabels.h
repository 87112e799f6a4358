#pragma once

#include <string>
#include <string_view>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ClockText.h"

namespace tallyvane::MeterWindowLabels {

// "7-day window" or "5-hour window" for the titles providers use for those windows; any other
// title unchanged.
std::string windowLabel(std::string_view title);

// "Dec 11, 3:05 PM" (or "Dec 11, 15:05" on a 24-hour clock) in the calendar's zone.
std::string readingTime(Date date, const Calendar& calendar, ClockText::HourCycle cycle);

} // namespace tallyvane::MeterWindowLabels
