/*
 * Turns an instant into a date and time of the chosen zone and lets the locale write the parts.
 * The patterns are cut from the locale's own long date and short time, which keeps its order of
 * day and month and its clock style. The combined texts join the simple ones with fixed commas and
 * spaces, so a change to a simple text shows in them as well.
 */
#include "Tallyvane/Models/ModelTimeFormat.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

#include <fmt/format.h>

namespace tallyvane {

namespace {

QDateTime inZone(Date date, const QTimeZone& zone)
{
    // Rounded down to the millisecond, also before 1970, so an instant never moves later and into
    // a minute or day it has not reached.
    const auto milliseconds = static_cast<qint64>(std::floor(unixSeconds(date) * 1000));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, zone);
}

// The locale's long date without its weekday and with the month abbreviated.
QString abbreviatedDateFormat(const QLocale& locale)
{
    // Compiled once for each thread that formats, as the patterns below: compiling one cost more
    // than the formatting it serves, and a page formats dozens of times.
    static thread_local const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*"));
    // "dddd, MMMM d, yyyy" becomes "MMM d, yyyy". The weekday pattern needs four d's, so the day
    // number, written with one or two, stays.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// The same without the year and the separators beside it.
QString dayAndMonthFormat(const QLocale& locale)
{
    // Takes ", yyyy" from "MMM d, yyyy" and " yyyy" from "d. MMM yyyy". A dot is removed only
    // after the year, so one that belongs to the day or month before it is kept.
    static thread_local const QRegularExpression year(QStringLiteral("[,\\s]*y+[\\s.]*"));
    QString format = abbreviatedDateFormat(locale);
    format.remove(year);
    return format.trimmed();
}

// The locale's short time; some (the "C" locale among them) give seconds there too.
QString shortTimeFormat(const QLocale& locale)
{
    // Removes the seconds with the colon or dot before them: "HH:mm:ss" becomes "HH:mm". A pattern
    // without seconds is unchanged.
    static thread_local const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format;
}

} // namespace

std::string ModelTimeFormat::shortTime(Date date) const
{
    return locale.toString(inZone(date, zone).time(), shortTimeFormat(locale)).toStdString();
}

std::string ModelTimeFormat::abbreviatedDate(Date date) const
{
    return locale.toString(inZone(date, zone).date(), abbreviatedDateFormat(locale)).toStdString();
}

std::string ModelTimeFormat::abbreviatedDateTime(Date date) const
{
    return abbreviatedDate(date) + ", " + shortTime(date);
}

std::string ModelTimeFormat::abbreviatedDateTimeSeconds(Date date) const
{
    QString format = shortTimeFormat(locale);
    // shortTimeFormat has already removed any seconds, so they are added exactly once, behind the
    // minutes and before a day-half marker: "h:mm AP" becomes "h:mm:ss AP".
    format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return abbreviatedDate(date) + ", " + locale.toString(inZone(date, zone).time(), format).toStdString();
}

std::string ModelTimeFormat::dayAndMonth(Date date) const
{
    return locale.toString(inZone(date, zone).date(), dayAndMonthFormat(locale)).toStdString();
}

std::string ModelTimeFormat::dayOfMonth(Date date) const
{
    // Written as a plain number, without the dot or suffix a locale's date pattern may put after
    // the day.
    return fmt::format("{}", inZone(date, zone).date().day());
}

std::string ModelTimeFormat::abbreviatedWeekday(Date date) const
{
    // Qt counts weekdays from 1 for Monday to 7 for Sunday in both calls, so the number needs no
    // shift.
    return locale.dayName(inZone(date, zone).date().dayOfWeek(), QLocale::ShortFormat).toStdString();
}

std::string ModelTimeFormat::fullWeekday(Date date) const
{
    return locale.dayName(inZone(date, zone).date().dayOfWeek(), QLocale::LongFormat).toStdString();
}

std::string ModelTimeFormat::abbreviatedMonth(Date date) const
{
    return locale.monthName(inZone(date, zone).date().month(), QLocale::ShortFormat).toStdString();
}

std::string ModelTimeFormat::hourText(Date date) const
{
    // An "a" in either case in the locale's time pattern is its day-half marker. With it 15:41
    // gives "3 PM"; without it "15", and 9:05 gives "09" with two digits.
    const bool dayHalves = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
    return locale.toString(inZone(date, zone).time(), dayHalves ? QStringLiteral("h AP") : QStringLiteral("HH"))
        .toStdString();
}

std::string ModelTimeFormat::weekdayDateTime(Date date) const
{
    return abbreviatedWeekday(date) + ", " + dayAndMonth(date) + ", " + shortTime(date);
}

std::string ModelTimeFormat::weekdayDayTime(Date date) const
{
    return abbreviatedWeekday(date) + " " + dayOfMonth(date) + ", " + shortTime(date);
}

long long ModelTimeFormat::daysBetween(Date from, Date to) const
{
    // Both instants become dates first, so the time of day does not count: 23:30 to 00:30 is 1,
    // 00:10 to 23:50 is 0. The result is negative when the second date is earlier.
    return inZone(from, zone).date().daysTo(inZone(to, zone).date());
}

QDateTime ModelTimeFormat::local(Date date) const
{
    return inZone(date, zone);
}

} // namespace tallyvane
