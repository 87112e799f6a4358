#pragma once

#include <functional>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/CombinedPoint.h"

// The search for good times outdoors, part of the weather insights.
namespace tallyvane::WeatherInsights {

// The rules the user switched on; a rule that is off asks nothing, not even that a value exists.
struct Criteria {
    bool daylight = false;
    bool dry = false;
    bool lightWind = false;
    bool comfortable = false;
    bool lowUV = false;

    bool operator==(const Criteria&) const = default;
};

struct Window {
    std::vector<CombinedPoint> points; // consecutive hours, at least one
    double penalty = 0; // lower is better

    bool operator==(const Window&) const = default;

    Date id() const { return points.front().time; }
    Date start() const { return points.front().time; }
    Date end() const { return points.back().time + Seconds(3600); }
};

using DaylightTest = std::function<bool(Date)>;

// Slides a window of `windowHours` whole hours over the next `horizonHours` (plus the hour that
// began up to 30 minutes ago), keeps the windows in which every hour meets the criteria, and
// returns at most `maximum` non-overlapping windows of least penalty, ascending by start.
std::vector<Window> goodTimes(const std::vector<CombinedPoint>& series, Date now, int windowHours,
    const Criteria& criteria, const DaylightTest& isDaylight, int maximum, double horizonHours);

} // namespace tallyvane::WeatherInsights
