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
// The abbreviated date, with its year: "Dec 11, 2024".
std::string abbreviatedDate(const LocalDateTime& local);
// The abbreviated date and the short time, as the desktop writes a full time stamp:
// "Dec 11, 2024 at 3:05 PM" on a 12-hour clock, "Dec 11, 2024 at 15:05" on a 24-hour clock.
std::string dateAndTime(const LocalDateTime& local, HourCycle cycle);
// The same with seconds: "Dec 11, 2024 at 3:05:09 PM", "Dec 11, 2024 at 15:05:09".
std::string dateAndTimeWithSeconds(const LocalDateTime& local, HourCycle cycle);
// "Tue".
std::string weekday(const LocalDateTime& local);
// "3:05 PM" on a 12-hour clock, "15:05" on a 24-hour clock.
std::string hourMinute(const LocalDateTime& local, HourCycle cycle);
// "3:05:09 PM" on a 12-hour clock, "15:05:09" on a 24-hour clock.
std::string hourMinuteSecond(const LocalDateTime& local, HourCycle cycle);
// The hour alone: "3 PM" on a 12-hour clock, "15" on a 24-hour clock.
std::string hour(const LocalDateTime& local, HourCycle cycle);

} // namespace tallyvane::ClockText
