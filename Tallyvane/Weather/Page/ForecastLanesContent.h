#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Charts/ChartContent.h"
#include "Tallyvane/Weather/Page/WeatherForecastChart.h"

namespace tallyvane {

class SolarMemo;

// How the lanes chart is drawn: the chart widget's marks, axis labels and read-out, built from the
// chart record without any widget.
namespace ForecastLanesContent {

// One entry of the legend under the chart.
struct LegendItem {
    std::string text;
    std::string colorKey; // palette key, or empty with `color` set
    QColor color;
    double opacity = 1;
    int dot = 0; // the diameter of a filled circle drawn instead of a line swatch; 0 for the line
    bool operator==(const LegendItem&) const = default;
};

// The UV strip's (empty) series for an index: its band's fixed colour, or below 0.5 the secondary
// tone at 0.15, kept as a palette key so it follows a change between light and dark.
ChartSeries uvBand(double uv);

// The eight labelled marks of the vertical axis.
std::vector<std::pair<double, std::string>> yTicks(const WeatherForecastChart& chart);
// The seven (label, value) pairs of the read-out for a point.
std::vector<std::pair<std::string, std::string>> readoutPairs(
    const WeatherForecastChart& chart, const CombinedPoint& point);
// The read-out line under the plot: the hour label, then the pairs; " " without a selected point.
std::string readoutLine(const WeatherForecastChart& chart);
std::vector<LegendItem> legend(const WeatherForecastChart& chart);
// Half the width of a rain bar in seconds: 1,440 for up to 120 points, else 1,620.
double rainBarHalfWidth(std::size_t points);
// The marks of the time axis: every local hour divisible by 6, or every local midnight when there
// are more than 120 points. A mark reads the short time, or at midnight and on the long chart the
// abbreviated weekday and the day of the month ("Sat 10").
std::vector<std::pair<double, std::string>> xTicks(const WeatherForecastChart& chart);
// The indices of the points that get a wind-direction arrow.
std::vector<std::size_t> arrowIndices(const WeatherForecastChart& chart);
// When "gusts end" and "fewer sources" are drawn, their times.
std::optional<Date> gustEnd(const WeatherForecastChart& chart);
std::optional<Date> fewerSources(const WeatherForecastChart& chart);
// The dot of the airport observation, when one is drawn: its time and temperature position.
std::optional<std::pair<Date, double>> observationDot(const WeatherForecastChart& chart);

// Everything the chart widget draws, bottom layer first.
ChartContent content(const WeatherForecastChart& chart, SolarMemo& memo);

} // namespace ForecastLanesContent
} // namespace tallyvane
