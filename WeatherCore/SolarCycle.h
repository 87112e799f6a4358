#pragma once

#include <optional>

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

} // namespace tallyvane::SolarCycle
