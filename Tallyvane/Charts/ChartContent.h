#pragma once

#include <QColor>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tallyvane {

inline constexpr double kChartGap = std::numeric_limits<double>::quiet_NaN();

// One data point. `y` NaN is a gap (lines and areas break there). `y0` is the base of areas, bars
// and rectangles; `x1` the right edge of a rectangle (NaN: a bar centred on x). A rule with x NaN
// is horizontal at y, with y NaN vertical at x.
struct ChartPoint {
    double x = 0;
    double y = 0;
    double y0 = 0;
    double x1 = kChartGap;
};

enum class ChartMark { line, area, bar, rule, point, rectangle };
enum class ChartAxis { time, value };

struct ChartSeries {
    std::string name;
    ChartMark mark = ChartMark::line;
    // A palette key ("blue", ...) resolved at every paint so the series follows light and dark;
    // `fixedColor` wins when it is valid.
    std::string colorKey = "blue";
    QColor fixedColor;
    // Points in ascending x (the hover look-up relies on it).
    std::vector<ChartPoint> points;
    double lineWidth = 1.5;
    bool dashed = false;
};

// What a chart shows: the content builder of every page fills one of these.
struct ChartContent {
    std::vector<ChartSeries> series;
    // Time: x is Unix seconds and the axis shows four two-line date marks.
    ChartAxis xAxis = ChartAxis::time;
    std::optional<std::pair<double, double>> xDomain;
    std::optional<std::pair<double, double>> yDomain;
    std::string yAxisLabel;
    // Text of a value in the hover read-out and on the vertical axis.
    std::function<std::string(double)> valueText;
};

} // namespace tallyvane
