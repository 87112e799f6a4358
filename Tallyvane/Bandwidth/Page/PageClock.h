#pragma once

#include <cstdint>
#include <string>

#include "MeterCore/Calendar.h"
#include "MeterCore/Clock.h"
#include "Tallyvane/Charts/ClockText.h"

namespace tallyvane {

// Now, the calendar days and the clock style the bandwidth pages read; tests name all three.
struct PageClock {
    const Clock& clock = Clock::system();
    Calendar calendar = Calendar::current();
    ClockText::HourCycle hourCycle = ClockText::localeHourCycle();

    // "Dec 11, 2026 at 3:05 PM": abbreviated date with the shortened time.
    std::string dateShortTime(Date date) const;
    // "Dec 11, 2026 at 3:05:09 PM": abbreviated date with the standard time.
    std::string dateStandardTime(Date date) const;
};

// A byte count as the pages show it: clamped to 0 ... 9e18 and cut to whole bytes (NaN reads 0).
std::int64_t clampedBytes(double bytes);

} // namespace tallyvane
