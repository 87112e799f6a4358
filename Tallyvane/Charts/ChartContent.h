#pragma once

#include <QColor>
#include <QFont>
#include <Qt>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tallyvane/Charts/TextStyles.h"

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
// The shape of a point mark, so series stay apart without their colours.
enum class ChartSymbol { circle, diamond, triangle, square, cross };
enum class ChartAxis { time, value };

struct ChartSeries {
    std::string name;
    ChartMark mark = ChartMark::line;
    // A palette key ("blue", ...), a text tone ("primary", "secondary") or "secondaryLabel", resolved
    // at every paint so the series follows light and dark; `fixedColor` wins when it is valid.
    std::string colorKey = "blue";
    QColor fixedColor;
    // Points in ascending x (the hover look-up relies on it).
    std::vector<ChartPoint> points;
    double lineWidth = 1.5;
    bool dashed = false;
    // Radius of a point mark's dot.
    double symbolRadius = 2.5;
    ChartSymbol symbol = ChartSymbol::circle;
    // On and off lengths in points; wins over `dashed` when not empty.
    std::vector<double> dashPattern {};
    // Whether an area's upper edge is stroked; a band of a range is shading alone.
    bool outlined = true;
    // The opacity an area's or rectangle's fill lays over the colour's own; none: 0.18 for an area
    // and 0.25 for a rectangle.
    std::optional<double> fillOpacity {};
    Qt::PenCapStyle cap = Qt::FlatCap;
    // Bevelled joins look like round ones at a chart's line widths and stroke without curves.
    Qt::PenJoinStyle join = Qt::BevelJoin;
    // Radius of a rectangle's corners in points.
    double cornerRadius = 0;
    // The opacity the series is drawn at, over its colour's own.
    double opacity = 1;
};

// A text set at a data position: centred above, below or on it, starting at it, or above it
// starting at it. A note above the top of the value range sits over the plot, which makes room.
struct ChartNote {
    enum class Placement { above, below, trailing, centred, aboveTrailing };

    double x = 0;
    double y = 0;
    std::string text;
    std::string colorKey; // empty: the secondary label colour
    Placement placement = Placement::above;
    QFont::Weight weight = QFont::Normal;
    double rotation = 0; // degrees clockwise about the text's centre
    QColor fixedColor {}; // wins over `colorKey` when valid
    TextStyle style = TextStyle::caption2;
};

// One mark as assistive technology hears of it: a child element of the chart with a label and a
// value, over the data rectangle of `at` (x to x1, y0 to y; a point where x1 is NaN and y0 is y).
struct ChartMarkElement {
    std::string label;
    std::string value;
    ChartPoint at;
};

// Marks offered one by one but made only when assistive technology asks for them: a chart of
// thousands of readings pays nothing for their texts until a screen reader reads them. `element`
// and `at` are called with an index below `count`; `at` is where the mark lies, as
// ChartMarkElement::at, so pointing at the chart makes no texts.
struct ChartMarkSource {
    std::size_t count = 0;
    std::function<ChartMarkElement(std::size_t index)> element;
    std::function<ChartPoint(std::size_t index)> at;
};

// How the user picks the x of the read-out: by hovering over the plot or by pressing on it.
enum class ChartReadoutChoice { hover, pressed };

// The chart's own read-out at the x the user picked: where its rule stands and what the page says
// of it in words of its own.
struct ChartReadout {
    double x = 0;
    std::string title; // the time or value of x
    // The opacity the rule at x lays over the secondary text colour's own.
    double ruleOpacity = 1;
};

// The colour of the grid lines: a tone of the text colour at an opacity over its own.
struct ChartGridStyle {
    Tone tone = Tone::primary;
    double opacity = 0.12;
};

// What a chart shows: the content builder of every page fills one of these.
struct ChartContent {
    std::vector<ChartSeries> series;
    // Time: x is Unix seconds and the axis shows four two-line date marks.
    ChartAxis xAxis = ChartAxis::time;
    std::optional<std::pair<double, double>> xDomain;
    std::optional<std::pair<double, double>> yDomain;
    std::string yAxisLabel;
    // Text of a value on the vertical axis.
    std::function<std::string(double)> valueText;
    // Text of an x on a value axis, on its marks and in the read-out's title; none: `valueText`'s.
    std::function<std::string(double)> xValueText;
    // Labelled vertical-axis marks in place of the automatic ones.
    std::optional<std::vector<std::pair<double, std::string>>> yTicks;
    // Whether those marks draw grid lines across the plot.
    bool yTickLines = true;
    ChartGridStyle grid;
    // Horizontal-axis marks in place of the automatic ones, on one line; an empty label marks a
    // grid line only.
    std::optional<std::vector<std::pair<double, std::string>>> xTicks;
    // Whether those marks draw grid lines across the plot.
    bool xTickLines = true;
    // Whether those marks' labels start at their grid line instead of being centred on it.
    bool xTickLabelsTrailing = false;
    std::vector<ChartNote> notes;
    // The read-out for the data x under the pointer. None: the chart shows nothing of its own
    // where the pointer is (no rule, no text); a page that inspects readings draws its own marks.
    std::function<std::optional<ChartReadout>(double x)> readout;
    // The read-out follows the pointer over the plot and goes when it leaves; or, when chosen by
    // pressing, stands where the plot was last clicked or dragged across, through the pointer's
    // leaving and new content.
    ChartReadoutChoice readoutChoice = ChartReadoutChoice::hover;
    // The marks offered one by one to assistive technology, in reading order; none: the chart is
    // one element named by its accessible name.
    std::vector<ChartMarkElement> markElements;
    // Further marks, offered after those.
    ChartMarkSource markSource;
    // When set, the read-out's rule is offered after them while it stands, under this name and
    // valued with the name and the read-out's title ("Selected Today 14:00").
    std::string readoutRuleName;
};

} // namespace tallyvane
