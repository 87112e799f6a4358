#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"

namespace date {
class time_zone;
}

namespace tallyvane {

// Local wall-clock fields of an instant in one time zone.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1...12
    int day = 1; // 1...31
    int hour = 0;
    int minute = 0;
    double second = 0;
    int weekday = 1; // 1 = Sunday ... 7 = Saturday
};

// Calendar days and local times in one IANA time zone. Every day-based computation takes a
// Calendar, so tests name their zone and never depend on the machine's.
class Calendar {
public:
    // The user's zone: $TZ when set and known, else /etc/localtime, else UTC.
    static Calendar current();
    static Calendar utc();
    // A zone by IANA name; no value for an unknown or malformed name.
    static std::optional<Calendar> named(std::string_view zoneName);

    std::string zoneName() const;
    // Seconds east of UTC at the instant.
    Seconds offset(Date instant) const;

    LocalDateTime local(Date instant) const;
    // The instant of a local time; a time skipped by a DST change moves forward by the gap, an
    // ambiguous one takes the earlier instant.
    Date instant(const LocalDateTime& local) const;
    Date instant(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) const;

    Date startOfDay(Date instant) const;
    // The local hour and minute containing the instant (offsets change only on whole minutes).
    Date startOfHour(Date instant) const;
    Date startOfMinute(Date instant) const;
    Date startOfNextDay(Date instant) const;
    // The same wall-clock time `days` calendar days away.
    Date addingDays(Date instant, int days) const;
    bool isSameDay(Date a, Date b) const;
    int hour(Date instant) const { return local(instant).hour; }

    bool operator==(const Calendar& other) const { return m_zone == other.m_zone; }

private:
    explicit Calendar(const date::time_zone* zone)
        : m_zone(zone)
    {
    }
    const date::time_zone* m_zone;
};

} // namespace tallyvane
