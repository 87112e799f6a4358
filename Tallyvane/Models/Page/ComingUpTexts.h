#pragma once

#include <string>

#include "MeterCore/Date.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

// The two texts of a coming reset in the "Coming up" list.
namespace tallyvane::ComingUpTexts {

// "Today 14:30" on the calendar day of `today`, "Tue 14:30" within six days of `now`, else
// "Jan 12 14:30".
std::string resetTime(Date reset, Date now, Date today, const ModelTimeFormat& format);
// "in 7 min" (at least 1), "in 3 h 5 min", "in 1.5 days".
std::string countdown(Date reset, Date now);

} // namespace tallyvane::ComingUpTexts
