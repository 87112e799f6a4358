#pragma once

#include <string>

#include "MeterCore/Calendar.h"

namespace tallyvane::ClockText {

// Hour-and-minute texts use the user's clock style; everything else is fixed English, written by
// our own code so the C library's locale never changes a digit or a separator.
enum class HourCycle { twelveHour, twentyFourHour };

// The user's clock style, from the locale's short time format.
HourCycle localeHourCycle();

// "Dec 11".
std::string monthDay(const LocalDateTime& local);
// "Tue".
std::string weekday(const LocalDateTime& local);
// "3:05 PM" on a 12-hour clock, "15:05" on a 24-hour clock.
std::string hourMinute(const LocalDateTime& local, HourCycle cycle);
// "3:05:09 PM" on a 12-hour clock, "15:05:09" on a 24-hour clock.
std::string hourMinuteSecond(const LocalDateTime& local, HourCycle cycle);
// The hour alone: "3 PM" on a 12-hour clock, "15" on a 24-hour clock.
std::string hour(const LocalDateTime& local, HourCycle cycle);

} // namespace tallyvane::ClockText
