/*
 * Turns a local date and time into short English text. The longer texts are built from the shorter
 * ones: a full time stamp joins the dated text to a clock text, and both clock texts with minutes
 * share one helper. The hour cycle is passed in by the caller, so only the locale lookup depends
 * on the user's settings.
 */
#include "Tallyvane/Charts/ClockText.h"

#include <QLocale>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tallyvane::ClockText {

HourCycle localeHourCycle()
{
    // Qt marks AM/PM in a time format with the letter "a" in either case, so "h:mm AP" gives the
    // 12-hour clock and "HH:mm" the 24-hour one.
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    return format.contains(QLatin1Char('a'), Qt::CaseInsensitive) ? HourCycle::twelveHour : HourCycle::twentyFourHour;
}

std::string monthDay(const LocalDateTime& local)
{
    static constexpr std::array<const char*, 12> months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
        "Oct", "Nov", "Dec" };
    // A month outside 1 to 12 reads as January, which keeps the index inside the table.
    const int month = local.month >= 1 && local.month <= 12 ? local.month : 1;
    return fmt::format("{} {}", months[std::size_t(month - 1)], local.day);
}

std::string abbreviatedDate(const LocalDateTime& local)
{
    return fmt::format("{}, {}", monthDay(local), local.year);
}

std::string dateAndTime(const LocalDateTime& local, HourCycle cycle)
{
    return abbreviatedDate(local) + " at " + hourMinute(local, cycle);
}

std::string dateAndTimeWithSeconds(const LocalDateTime& local, HourCycle cycle)
{
    return abbreviatedDate(local) + " at " + hourMinuteSecond(local, cycle);
}

std::string weekday(const LocalDateTime& local)
{
    static constexpr std::array<const char*, 7> days { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    // Weekdays count from 1 for Sunday; a value outside 1 to 7 also reads as Sunday.
    return days[std::size_t(local.weekday >= 1 && local.weekday <= 7 ? local.weekday - 1 : 0)];
}

namespace {

std::string clockTime(const LocalDateTime& local, HourCycle cycle, bool withSeconds)
{
    // A second of 60 is written as ":59"; hour and minute are not clamped.
    const auto seconds = withSeconds ? fmt::format(":{:02}", std::clamp(int(local.second), 0, 59)) : std::string();
    if (cycle == HourCycle::twentyFourHour)
        return fmt::format("{:02}:{:02}{}", local.hour, local.minute, seconds);
    // Hours 0 and 12 both show as 12: 0 gives "12 AM", 12 gives "12 PM", 15 gives "3 PM".
    const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
    return fmt::format("{}:{:02}{} {}", hour12, local.minute, seconds, local.hour < 12 ? "AM" : "PM");
}

} // namespace

std::string hour(const LocalDateTime& local, HourCycle cycle)
{
    if (cycle == HourCycle::twentyFourHour)
        return fmt::format("{:02}", local.hour);
    return fmt::format("{} {}", local.hour % 12 == 0 ? 12 : local.hour % 12, local.hour < 12 ? "AM" : "PM");
}

std::string hourMinute(const LocalDateTime& local, HourCycle cycle)
{
    return clockTime(local, cycle, false);
}

std::string hourMinuteSecond(const LocalDateTime& local, HourCycle cycle)
{
    return clockTime(local, cycle, true);
}

} // namespace tallyvane::ClockText
