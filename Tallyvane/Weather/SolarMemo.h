#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "MeterCore/Calendar.h"
#include "WeatherCore/SolarCycle.h"

namespace tallyvane {

// Sun times per forecast day and place, and the place's sunrises and sunsets per UTC day,
// remembered because the consensus and the charts are rebuilt on every read and the sun search is
// their one costly step. Each table holds at most 129 entries: an insertion that finds more than
// 128 empties it first.
class SolarMemo {
public:
    static constexpr std::size_t kLimit = 128;

    // The daylight that begins on the day (SolarCycle::daylight) from the memo, or computed (and
    // remembered, absent ones too).
    SolarCycle::SunTimes times(Date day, double latitude, double longitude, const Calendar& calendar);
    // The place's sunrises and sunsets in start...end, gathered per UTC day.
    std::vector<SolarCycle::Crossing> crossings(Date start, Date end, double latitude, double longitude);

    // The key: day seconds since 1970, latitude and longitude, each the shortest text that reads
    // back to the same double (a whole number with ".0"), joined by colons.
    static std::string key(Date day, double latitude, double longitude);

    std::size_t size() const { return m_times.size(); }
    // Sun-time searches run so far.
    std::size_t computations() const { return m_computations; }

private:
    std::unordered_map<std::string, SolarCycle::SunTimes> m_times;
    std::unordered_map<std::string, std::vector<SolarCycle::Crossing>> m_crossings;
    std::size_t m_computations = 0;
};

} // namespace tallyvane
