#pragma once

#include <QPolygonF>

#include <vector>

#include "Tallyvane/Charts/ChartColumnFill.h"

namespace tallyvane::ChartDenseLine {

// The pixel columns a line covers when it has more points than columns, each with the rows it
// covers: the rows of the line inside the column, grown to the line's `width`, and for a steep
// line its neighbours' rows within half the width. With `dashes` (on and off lengths, measured along
// the line from its start) a column is drawn where the line inside it lies on a dash, and the width
// never spreads past a dash's ends. Everything is in device pixels; the run is in ascending x.
std::vector<ChartColumnFill::Column> columns(const QPolygonF& run, double width, const std::vector<double>& dashes);

} // namespace tallyvane::ChartDenseLine
