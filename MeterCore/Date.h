#pragma once

#include <chrono>
#include <cmath>

namespace tallyvane {

// The one instant type of the program: wall-clock time with fractional seconds.
using Seconds = std::chrono::duration<double>;
using Date = std::chrono::time_point<std::chrono::system_clock, Seconds>;

// Cache files store instants as seconds since 2001-01-01T00:00:00Z (MeterCore/DateJson.h).
inline constexpr double kReferenceEpochUnixSeconds = 978'307'200.0;

constexpr Date dateFromUnixSeconds(double seconds)
{
    return Date(Seconds(seconds));
}
constexpr double unixSeconds(Date date)
{
    return date.time_since_epoch().count();
}
constexpr Date dateFromReferenceSeconds(double seconds)
{
    return dateFromUnixSeconds(seconds + kReferenceEpochUnixSeconds);
}
constexpr double referenceSeconds(Date date)
{
    return unixSeconds(date) - kReferenceEpochUnixSeconds;
}

// The time to the nearest whole minute (halves away from zero). Every text that shows a reset's
// time shows it so, so that one reset reads the same minute wherever it appears.
inline Date roundedToMinute(Date date)
{
    return dateFromUnixSeconds(std::round(unixSeconds(date) / 60) * 60);
}

} // namespace tallyvane
