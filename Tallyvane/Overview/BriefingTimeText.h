#pragma once

#include <string>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// The briefing's time texts in the user's locale, calendar and zone (a test names its own).
struct BriefingTimeText {
    Calendar calendar = Calendar::current();
    ModelTimeFormat format {};

    // The locale's short time without a date: "3:05 PM", "15:05".
    std::string shortTime(Date time) const;
    // shortTime on the reference's calendar day, else the weekday with the time: "Thu 3:05 PM".
    std::string whenText(Date time, Date reference) const;
    // The hour alone in the locale's clock: "3 PM", "15".
    std::string hourText(Date time) const;
};

} // namespace tallyvane
