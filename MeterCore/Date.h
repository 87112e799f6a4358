#pragma once

#include <chrono>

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

} // namespace tallyvane
