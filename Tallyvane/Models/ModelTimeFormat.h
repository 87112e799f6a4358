#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <string>

#include "MeterCore/Date.h"

namespace tallyvane {

// Dates and times of the models texts in one locale and zone: the user's unless a test names its
// own. Day tests (same day, next day) are calendar days in that zone.
struct ModelTimeFormat {
    QLocale locale = QLocale();
    QTimeZone zone = QTimeZone::systemTimeZone();

    // The locale's short time, no date: "3:41 PM", "15:41".
    std::string shortTime(Date date) const;
    // The locale's date with an abbreviated month, no weekday: "Jan 5, 2026", "5. Jan. 2026".
    std::string abbreviatedDate(Date date) const;
    // abbreviatedDate and shortTime: "Jan 5, 2026, 3:41 PM".
    std::string abbreviatedDateTime(Date date) const;
    // abbreviatedDate and the locale's time with seconds: "Jan 5, 2026, 3:41:07 PM".
    std::string abbreviatedDateTimeSeconds(Date date) const;
    // Day of month and abbreviated month in the locale's order: "Jan 5", "5. Jan.".
    std::string dayAndMonth(Date date) const;
    // "5".
    std::string dayOfMonth(Date date) const;
    // "Tue".
    std::string abbreviatedWeekday(Date date) const;
    // "Tuesday".
    std::string fullWeekday(Date date) const;
    // "Mar".
    std::string abbreviatedMonth(Date date) const;
    // The hour alone with the locale's day-half marker where it uses one: "3 PM", "15".
    std::string hourText(Date date) const;
    // Weekday, day, month, hour and minute: "Tue, Jan 5, 3:41 PM".
    std::string weekdayDateTime(Date date) const;
    // Weekday, day, hour and minute, no month: "Tue 5, 3:41 PM".
    std::string weekdayDayTime(Date date) const;
    // Calendar days from `from` to `to` in the zone (1: `to` falls on the next day).
    long long daysBetween(Date from, Date to) const;
    // The instant as a date and time in the zone.
    QDateTime local(Date date) const;
};

} // namespace tallyvane
