#pragma once

#include <QColor>

#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/QuotaHistory.h"
#include "Tallyvane/Charts/ChartContent.h"

namespace tallyvane {

// One reading placed on a chart's x axis, with the history segment it belongs to.
struct AllowanceLinePoint {
    double x = 0;
    double used = 0;
    std::string run;
};

// A mark's colour: fixed, or a chart palette key at an opacity over its own. A keyed colour is
// resolved at every paint (ChartSeries::colorKey), so a switch of light and dark costs a repaint.
struct AllowanceColor {
    AllowanceColor(QColor color)
        : fixed(color)
    {
    }
    static AllowanceColor keyed(std::string key, double opacity = 1);

    QColor fixed;
    std::string key;
    double opacity = 1;
};

// The marks the allowance plots share: step lines split at every segment and dashed rules.
namespace AllowanceLines {

// History points at their observation time (Unix seconds).
std::vector<AllowanceLinePoint> byTime(const std::vector<QuotaHistoryPoint>& points);
// Level from each point until the next one's x, then straight to its value; a gap where the run
// changes, so no line bridges two segments and a gap never reads as zero use.
std::vector<ChartPoint> stepped(const std::vector<AllowanceLinePoint>& points);
ChartSeries line(std::string name, std::vector<ChartPoint> points, AllowanceColor color, double width,
    std::vector<double> dashPattern = {});
// A vertical rule over the full height at x.
ChartSeries rule(std::string name, double x, AllowanceColor color, double width, std::vector<double> dashPattern = {});
// Whether a date lies in the closed `domain`.
bool inDomain(Date date, std::pair<Date, Date> domain);

} // namespace AllowanceLines

} // namespace tallyvane
