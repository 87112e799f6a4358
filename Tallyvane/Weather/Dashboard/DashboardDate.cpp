/*
 * Finds the calendar day an instant falls on in a zone and words it through ClockText.
 */
#include "Tallyvane/Weather/Dashboard/DashboardDate.h"

#include <QDateTime>

#include <cmath>

#include "Tallyvane/Charts/ClockText.h"

namespace tallyvane::DashboardDate {

std::string abbreviated(Date date, const QTimeZone& zone)
{
    // Seconds become whole milliseconds by rounding, not truncation.
    const QDate day = QDateTime::fromMSecsSinceEpoch(std::llround(unixSeconds(date) * 1000), zone).date();
    return ClockText::abbreviatedDate({ .year = day.year(), .month = day.month(), .day = day.day() });
}

} // namespace tallyvane::DashboardDate
