#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"

// Sun position without network data, from the low-precision solar coordinates of the
// Astronomical Almanac. Latitude and longitude in degrees, north and east positive.
namespace tallyvane::SolarCycle {

struct SunTimes {
    std::optional<Date> sunrise;
    std::optional<Date> sunset;

    bool operator==(const SunTimes&) const = default;
};

// The sun's centre is at or above -0.833 degrees (refraction and the sun's radius included).
// A non-finite elevation, as from a NaN coordinate, counts as down.
bool isSunUp(Date instant, double latitude, double longitude);

// The daylight test the views and the good-time search use.
bool isDaylight(Date instant, double latitude, double longitude);

// Sun elevation in degrees; NaN for a NaN coordinate. Latitudes beyond the poles are clamped.
double elevation(Date instant, double latitude, double longitude);

// Rise and set within the calendar day that contains the instant; either is absent when the sun
// does not cross the horizon that way that day (both on a polar day or night). A later crossing
// of the same kind in the same day replaces an earlier one.
SunTimes sunriseSunset(Date instant, const Calendar& calendar, double latitude, double longitude);

// A sunrise (rise) or sunset at the place.
struct Crossing {
    Date at;
    bool rise = false;

    bool operator==(const Crossing&) const = default;
};

// The place's own sunrises and sunsets in start...end, in time order; independent of any
// calendar, so a place whose day does not line up with the user's zone gets its real events.
std::vector<Crossing> crossings(Date start, Date end, double latitude, double longitude);

// The daylight that begins in the calendar day of the instant: its sunrise and the sunset that
// ends it, which may fall in the next calendar day when the place lies far from the user's zone.
// Without a sunrise that day, the day's sunset alone (the sun was up at its start); both absent
// on a polar day or night.
SunTimes daylight(Date instant, const Calendar& calendar, double latitude, double longitude);

// The nights (a sunset to the next sunrise) of the place in start...end, cut to the range: the
// whole range on a polar night, none on a polar day. `events` are the crossings in the range.
std::vector<std::pair<Date, Date>> nights(
    Date start, Date end, const std::vector<Crossing>& events, double latitude, double longitude);

} // namespace tallyvane::SolarCycle
