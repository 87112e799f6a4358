/*
 * Converts between instants and wall-clock fields through the time zone a Calendar points to. The
 * two basic steps are local(), which splits an instant into fields, and instant(), which joins
 * fields back into one; the day, hour and minute methods are built on them. The date library owns
 * the zone data, so a Calendar holds only a pointer and is cheap to copy.
 */
#include "MeterCore/Calendar.h"

#include <cmath>
#include <cstdlib>

#include <date/tz.h>

namespace tallyvane {

namespace {

using SysSeconds = std::chrono::sys_time<std::chrono::seconds>;

// Turns the library's exception for an unknown name into a null pointer, so callers can fall back
// or report no value. Empty names and names over 64 characters are refused before the lookup.
const date::time_zone* findZone(std::string_view name)
{
    if (name.empty() || name.size() > 64)
        return nullptr;
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

date::local_seconds toLocalSeconds(const LocalDateTime& local)
{
    using namespace std::chrono;
    // The seconds field is left out here; instant() adds it, as it may carry a fraction.
    const auto day = date::local_days(date::year(local.year) / local.month / local.day);
    return day + hours(local.hour) + minutes(local.minute);
}

} // namespace

Calendar Calendar::utc()
{
    return Calendar(findZone("UTC"));
}

Calendar Calendar::current()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name(tz);
        // A TZ value may start with a colon, so ":Europe/Paris" is looked up as "Europe/Paris". A
        // lone ":" leaves an empty name, which findZone refuses, and the system's zone is tried
        // next.
        if (name.front() == ':')
            name.remove_prefix(1);
        if (const auto* zone = findZone(name))
            return Calendar(zone);
    }
    try {
        return Calendar(date::current_zone());
    } catch (const std::exception&) {
        return utc();
    }
}

std::optional<Calendar> Calendar::named(std::string_view zoneName)
{
    if (const auto* zone = findZone(zoneName))
        return Calendar(zone);
    return std::nullopt;
}

std::string Calendar::zoneName() const
{
    return std::string(m_zone->name());
}

Seconds Calendar::offset(Date instant) const
{
    // Rounds down and not towards zero, so half a second before 1970 belongs to second -1, not 0.
    const auto info = m_zone->get_info(std::chrono::floor<std::chrono::seconds>(instant));
    return Seconds(info.offset.count());
}

LocalDateTime Calendar::local(Date instant) const
{
    using namespace std::chrono;
    const auto whole = floor<seconds>(instant);
    // Since whole was rounded down, the fraction is never negative, even before 1970; it is added
    // back to the seconds field below.
    const double fraction = (instant - time_point_cast<Seconds>(whole)).count();
    const auto localTime = m_zone->to_local(whole);
    const auto day = floor<date::days>(localTime);
    const date::year_month_day ymd(day);
    const date::hh_mm_ss<seconds> time(localTime - day);
    LocalDateTime result;
    result.year = int(ymd.year());
    result.month = int(unsigned(ymd.month()));
    result.day = int(unsigned(ymd.day()));
    result.hour = int(time.hours().count());
    result.minute = int(time.minutes().count());
    result.second = double(time.seconds().count()) + fraction;
    // The library counts Sunday as 0, while the field counts it as 1.
    result.weekday = int(date::weekday(day).c_encoding()) + 1;
    return result;
}

Date Calendar::instant(const LocalDateTime& local) const
{
    using namespace std::chrono;
    // Zone lookups take whole seconds, so 5.25 is split into 5 for the lookup and 0.25 to add at
    // the end.
    const double wholeSeconds = std::floor(local.second);
    const auto localSeconds = toLocalSeconds(local) + seconds(static_cast<long long>(wholeSeconds));
    // For example, if clocks jump from 02:00 at -5 h to 03:00 at -4 h, 02:30 becomes 07:30 UTC,
    // which reads back as 03:30.
    const auto info = m_zone->get_info(localSeconds);
    // Unique and ambiguous times take the first (earlier) reading; a time skipped by a forward
    // jump is read with the offset in force before the gap, which moves it forward by the gap.
    const SysSeconds sys((localSeconds - info.first.offset).time_since_epoch());
    return time_point_cast<Seconds>(sys) + Seconds(local.second - wholeSeconds);
}

Date Calendar::instant(int year, int month, int day, int hour, int minute, double second) const
{
    LocalDateTime local;
    local.year = year;
    local.month = month;
    local.day = day;
    local.hour = hour;
    local.minute = minute;
    local.second = second;
    return instant(local);
}

Date Calendar::startOfDay(Date when) const
{
    const auto local = this->local(when);
    // Where a clock change skips midnight by an hour, the result is 01:00, the first moment of
    // that day.
    return instant(local.year, local.month, local.day);
}

Date Calendar::startOfHour(Date when) const
{
    const auto local = this->local(when);
    // Subtracts from the instant and does not rebuild it from fields: in an hour repeated by a
    // clock change, a rebuild would pick the first pass even for an instant in the second.
    return when - Seconds(local.minute * 60.0 + local.second);
}

Date Calendar::startOfMinute(Date when) const
{
    return when - Seconds(local(when).second);
}

Date Calendar::startOfNextDay(Date when) const
{
    return addingDays(startOfDay(when), 1);
}

Date Calendar::addingDays(Date when, int days) const
{
    auto local = this->local(when);
    // Counting in whole days carries over months and years, so 31 January plus 1 gives 1 February.
    // The clock fields stay, so the real distance may differ from 24 hours per day across a clock
    // change.
    const auto day = date::sys_days(date::year(local.year) / local.month / local.day) + date::days(days);
    const date::year_month_day ymd(day);
    local.year = int(ymd.year());
    local.month = int(unsigned(ymd.month()));
    local.day = int(unsigned(ymd.day()));
    return instant(local);
}

bool Calendar::isSameDay(Date a, Date b) const
{
    const auto la = local(a);
    const auto lb = local(b);
    // Compares dates, not distance: 23:59 and 00:01 two minutes later are different days.
    return la.year == lb.year && la.month == lb.month && la.day == lb.day;
}

} // namespace tallyvane
