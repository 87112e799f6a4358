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

// The marks the allowance plots share: step lines split at every segment and dashed rules.
namespace AllowanceLines {

// History points at their observation time (Unix seconds).
std::vector<AllowanceLinePoint> byTime(const std::vector<QuotaHistoryPoint>& points);
// Level from each point until the next one's x, then straight to its value; a gap where the run
// changes, so no line bridges two segments and a gap never reads as zero use.
std::vector<ChartPoint> stepped(const std::vector<AllowanceLinePoint>& points);
ChartSeries line(
    std::string name, std::vector<ChartPoint> points, QColor color, double width, std::vector<double> dashPattern = {});
// A vertical rule over the full height at x.
ChartSeries rule(std::string name, double x, QColor color, double width, std::vector<double> dashPattern = {});
// Whether a date lies in the closed `domain`.
bool inDomain(Date date, std::pair<Date, Date> domain);

} // namespace AllowanceLines

} // namespace tallyvane
