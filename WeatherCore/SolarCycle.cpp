/*
 * Computes the sun's elevation from a closed formula and finds sunrises and sunsets by sampling
 * it. The place's latitude terms are worked out once; scan then walks the range in fixed steps and
 * bisects a step whose two ends differ between up and down. The day and range queries share that
 * scan and differ in the range and the stop condition they pass. The night spans are built from
 * crossings the caller already has, and no state is kept between calls.
 */
#include "WeatherCore/SolarCycle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tallyvane::SolarCycle {

namespace {

constexpr double kJ2000UnixSeconds = 946'728'000.0; // 2000-01-01 12:00 UTC
constexpr double kHorizonDegrees = -0.833;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr Seconds kStep { 300.0 };
constexpr int kBisections = 12;

double normalise(double degrees)
{
    // fmod keeps the sign of its first argument: -30 stays -30 and is then shifted to 330, so
    // finite results lie from 0 up to 360.
    const double r = std::fmod(degrees, 360.0);
    return r < 0 ? r + 360.0 : r;
}

} // namespace

namespace {

// The place's part of the elevation formula, worked out once per call of sunriseSunset.
struct Observer {
    double sinLatitude;
    double cosLatitude;
    double longitude;
};

Observer observer(double latitude, double longitude)
{
    // NaN passes through the clamp untouched and yields a NaN elevation.
    double phi = latitude;
    if (phi > 90.0)
        phi = 90.0;
    else if (phi <= -90.0)
        phi = -90.0;
    phi *= kRadiansPerDegree;
    return { std::sin(phi), std::cos(phi), longitude };
}

double elevation(Date instant, const Observer& place)
{
    // Days since the epoch, with their fraction; negative before it.
    const double d = (unixSeconds(instant) - kJ2000UnixSeconds) / 86'400.0;
    const double meanLongitude = normalise(280.46 + 0.9856474 * d);
    const double g = normalise(357.528 + 0.9856003 * d) * kRadiansPerDegree;
    // 1.915 and 0.020 degrees of the equation of centre, in radians.
    const double lambda = meanLongitude * kRadiansPerDegree + 0.033423055175691406 * std::sin(g)
        + 0.00034906585039886593 * std::sin(2 * g);
    const double epsilon = (23.439 - 0.0000004 * d) * kRadiansPerDegree;
    // atan2 keeps the right ascension in the same quadrant as lambda, which an arctangent of the
    // quotient would lose.
    const double rightAscension = std::atan2(std::cos(epsilon) * std::sin(lambda), std::cos(lambda));
    const double declination = std::asin(std::sin(epsilon) * std::sin(lambda));
    // Sidereal time comes out in hours; 15 degrees an hour turns 24 hours into a full circle.
    const double sidereal = normalise((18.697374558 + 24.06570982441908 * d) * 15.0);
    double hourAngle = normalise(place.longitude + sidereal - rightAscension / kRadiansPerDegree);
    if (hourAngle > 180.0)
        hourAngle -= 360.0;
    hourAngle *= kRadiansPerDegree;
    const double sine
        = place.sinLatitude * std::sin(declination) + place.cosLatitude * std::cos(declination) * std::cos(hourAngle);
    // Rounding can push the sine a hair past 1 under the zenith sun; asin would give NaN there.
    return std::asin(std::clamp(sine, -1.0, 1.0)) / kRadiansPerDegree;
}

bool isUp(Date instant, const Observer& place)
{
    const double e = elevation(instant, place);
    return std::isfinite(e) && e >= kHorizonDegrees;
}

} // namespace

double elevation(Date instant, double latitude, double longitude)
{
    return elevation(instant, observer(latitude, longitude));
}

bool isSunUp(Date instant, double latitude, double longitude)
{
    return isUp(instant, observer(latitude, longitude));
}

bool isDaylight(Date instant, double latitude, double longitude)
{
    return isSunUp(instant, latitude, longitude);
}

namespace {

// Every horizon crossing in start...end, found on a five-minute scan and bisected to about a
// tenth of a second; `stop` ends the scan after the crossing it accepts.
template <typename Stop> std::vector<Crossing> scan(Date start, Date end, const Observer& place, Stop stop)
{
    std::vector<Crossing> found;
    bool state = isUp(start, place);
    Date previous = start;
    while (previous < end) {
        // The last step is cut short at the end, so the end itself is sampled and nothing beyond
        // it.
        const Date t = std::min(previous + kStep, end);
        const bool up = isUp(t, place);
        if (up != state) {
            Date lo = previous;
            Date hi = t;
            // lo keeps the old state and hi the new one throughout. Twelve halvings shrink 300 s
            // to 300 / 4096, about 0.07 s.
            for (int i = 0; i < kBisections; ++i) {
                const Date mid = lo + (hi - lo) * 0.5;
                if (isUp(mid, place) != state)
                    hi = mid;
                else
                    lo = mid;
            }
            // Reporting hi puts the recorded instant on the new side of the horizon: at a reported
            // sunrise the sun already counts as up.
            found.push_back({ hi, up });
            state = up;
            if (stop(found.back()))
                break;
        }
        previous = t;
    }
    return found;
}

constexpr Seconds kLongestDaylightSearch { 86'400.0 };

} // namespace

SunTimes sunriseSunset(Date instant, const Calendar& calendar, double latitude, double longitude)
{
    // The day's end comes from the calendar rather than from adding 24 hours, so days of another
    // length are covered whole.
    const Date dayStart = calendar.startOfDay(instant);
    SunTimes times;
    for (const auto& crossing : scan(dayStart, calendar.startOfNextDay(dayStart), observer(latitude, longitude),
             [](const Crossing&) { return false; }))
        (crossing.rise ? times.sunrise : times.sunset) = crossing.at;
    return times;
}

std::vector<Crossing> crossings(Date start, Date end, double latitude, double longitude)
{
    return scan(start, end, observer(latitude, longitude), [](const Crossing&) { return false; });
}

SunTimes daylight(Date instant, const Calendar& calendar, double latitude, double longitude)
{
    const Observer place = observer(latitude, longitude);
    const Date dayStart = calendar.startOfDay(instant);
    const Date dayEnd = calendar.startOfNextDay(dayStart);
    SunTimes times;
    // The scan stops at the first sunrise, so a sunrise can only be the last element. With a
    // sunset at 00:30 and a sunrise at 04:00, both are found and the 00:30 one is passed over.
    const auto inDay = scan(dayStart, dayEnd, place, [](const Crossing& c) { return c.rise; });
    if (inDay.empty())
        return times;
    // Crossings alternate, so a list without a sunrise holds exactly one sunset.
    if (!inDay.back().rise) {
        times.sunset = inDay.front().at;
        return times;
    }
    times.sunrise = inDay.back().at;
    // The sun already counts as up at the reported sunrise, so this second scan does not find that
    // sunrise again. If the sun stays up for the next 24 hours, sunset remains absent.
    const auto after = scan(
        *times.sunrise, *times.sunrise + kLongestDaylightSearch, place, [](const Crossing& c) { return !c.rise; });
    if (!after.empty() && !after.back().rise)
        times.sunset = after.back().at;
    return times;
}

std::vector<std::pair<Date, Date>> nights(
    Date start, Date end, const std::vector<Crossing>& events, double latitude, double longitude)
{
    std::vector<std::pair<Date, Date>> spans;
    if (!(end > start))
        return spans;
    // Whether the sun is down, and since when within the range.
    bool down = !isSunUp(start, latitude, longitude);
    Date dusk = start;
    // Relies on events in time order. A range from 00:00 to 24:00 with a rise at 06:00 and a set
    // at 20:00 gives 00:00 to 06:00 and 20:00 to 24:00.
    for (const auto& crossing : events) {
        // The state at the start is already in `down`, and a sunset exactly at the end would only
        // add an empty span.
        if (crossing.at <= start || crossing.at >= end)
            continue;
        // An event that repeats the current state is ignored, so spans never overlap.
        if (crossing.rise && down) {
            spans.emplace_back(dusk, crossing.at);
            down = false;
        } else if (!crossing.rise && !down) {
            dusk = crossing.at;
            down = true;
        }
    }
    if (down)
        spans.emplace_back(dusk, end);
    return spans;
}

} // namespace tallyvane::SolarCycle
