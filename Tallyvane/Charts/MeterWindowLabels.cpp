/*
 * Passes window titles to the shared label function and writes a reading's time from ClockText's
 * pieces.
 */
#include "Tallyvane/Charts/MeterWindowLabels.h"

#include "MeterCore/WindowLabel.h"

namespace tallyvane::MeterWindowLabels {

std::string windowLabel(std::string_view title)
{
    // The qualifier is needed: unqualified, the name would find this function and call itself
    // without end.
    return tallyvane::windowLabel(title);
}

std::string readingTime(Date date, const Calendar& calendar, ClockText::HourCycle cycle)
{
    const auto local = calendar.local(date);
    return ClockText::monthDay(local) + ", " + ClockText::hourMinute(local, cycle);
}

} // namespace tallyvane::MeterWindowLabels
