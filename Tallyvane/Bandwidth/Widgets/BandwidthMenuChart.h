#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/TrafficSample.h"
#include "MeterCore/Date.h"

// The bandwidth dropdown's mirrored rate chart: the raw samples of the last 10 minutes or
// 15-minute means over 24 hours, download above a baseline and upload below it on one
// square-root scale. Pure; main thread.
namespace tallyvane::BandwidthMenu {

struct Point {
    Date time;
    double down = 0; // bytes per second
    double up = 0;
    bool operator==(const Point&) const = default;
};

inline constexpr double kLiveWindow = 600;
inline constexpr double kDayWindow = 86'400;
inline constexpr double kBucketSeconds = 900;
inline constexpr double kChartHeight = 92;

// "10m" is the live range; any other stored text counts as 24 hours.
inline bool isTenMinutes(std::string_view range)
{
    return range == "10m";
}

// The samples of the last 600 s, or the 15-minute bucket means of the last day, oldest first.
// Only the samples of the period are visited, walking back from the newest.
std::vector<Point> points(const std::deque<TrafficSample>& samples, std::string_view range, Date now);

// The first point with the largest download; none without points.
std::optional<std::size_t> peak(const std::vector<Point>& points);

struct ChartGeometry {
    double base = 0; // the baseline's distance from the top
    double scale = 1; // square root of the top value
    std::vector<double> x;
    std::vector<double> down; // y of each download position
    std::vector<double> up;
};
ChartGeometry geometry(const std::vector<Point>& points, double width, double height = kChartHeight);

// The point under the pointer at `x` of a `width`-wide chart; none with fewer than two points.
std::optional<std::size_t> inspectedIndex(double x, double width, std::size_t count);

} // namespace tallyvane::BandwidthMenu
