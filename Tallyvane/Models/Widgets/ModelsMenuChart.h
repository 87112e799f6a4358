#pragma once

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/AllowanceProjection.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelInsights.h"
#include "Tallyvane/Models/ModelTimeFormat.h"
#include "Tallyvane/Models/ModelsPreferences.h"

// The geometry of the models dropdown's allowance chart: each shown provider's weekly use as a step
// line over the last 24 hours or the week around now (three days back, four ahead), with the
// week's forecast band up to the projected values at reset. Worked out in points for a frame of a
// given size; the chart widget only strokes and fills what this gives. Pure.
namespace tallyvane::ModelsMenuChart {

// The axis labels take this band under the plot.
inline constexpr double kLabelBand = 14;
inline constexpr double kHeight = 132;

struct Span {
    Date start;
    Date end;
    bool operator==(const Span&) const = default;
};
Span chartWindow(ModelsMenuRange range, Date now);

// Horizontal position of a date, not clamped.
double xPosition(Date date, const Span& span, double width);
// Vertical position of a percentage in a plot `plotHeight` high: 0 % at plotHeight − 4, 100 % at
// 8; values above 110 are drawn at 110.
double yPosition(double used, double plotHeight);
// The samples from the chart start to now, led by one carried in from before the start (at 0
// when its window had reset by then).
std::vector<AllowanceSample> visibleSamples(const std::vector<AllowanceSample>& samples, Date start, Date now);

struct AxisLabel {
    Date date;
    std::string text;
    bool operator==(const AxisLabel&) const = default;
};
std::vector<AxisLabel> axisLabels(ModelsMenuRange range, Date now, const ModelTimeFormat& format);

// The forecast marks of one provider in the week chart.
struct Forecast {
    QPolygonF band; // from now to the edge, between the low and high values
    QLineF line; // to the middle of the band at the edge
    std::optional<double> resetX; // the reset rule, when the reset lies inside the chart
    std::optional<QPointF> capDot; // where the faster pace reaches the cap inside the chart
};

struct Series {
    ModelKind kind;
    QPolygonF line; // the step line's corners; empty: no line
    std::optional<Forecast> forecast;
};

struct GridLine {
    double value;
    double y;
};

struct PlacedLabel {
    std::string text;
    double centreX;
    bool now;
};

struct Content {
    Span span;
    QSizeF size;
    double top = 0; // where the frame starts: the room above it takes what is drawn past its top
    double plotHeight = 0;
    double nowX = 0;
    std::optional<QRectF> forecastZone; // the week's future
    std::vector<GridLine> grid;
    std::vector<Series> series;
    std::vector<PlacedLabel> labels;
    std::optional<double> hoverX;
};

// The step line's corners: a level run to each sample, then a rise or fall to its value, and a
// last level run to now.
QPolygonF stepPath(const std::vector<AllowanceSample>& visible, const Span& span, Date now, QSizeF size);
std::optional<Forecast> forecast(const ModelInsights& insights, const Span& span, Date now, QSizeF size);

// Everything the chart draws for the shown providers, in their order, for a frame of `size` set
// `top` points down.
Content build(const std::vector<const ModelInsights*>& shown, ModelsMenuRange range, Date now,
    std::optional<Date> hover, QSizeF size, const ModelTimeFormat& format, double top = 0);

// The time under a pointer at `x`.
Date hoverTime(double x, const Span& span, double width);

} // namespace tallyvane::ModelsMenuChart
