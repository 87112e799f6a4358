#pragma once

#include <utility>

#include "MeterCore/Date.h"
#include "Tallyvane/Charts/ChartContent.h"

namespace tallyvane {

struct AnalysisSeries;

// The used percentage of one series on the calendar over `domain`: one line per run, so a gap, a
// moved reset or a fall breaks the line instead of bridging it.
namespace AllowanceHistoryContent {

ChartContent build(const AnalysisSeries& series, std::pair<Date, Date> domain, const std::string& colorKey);

} // namespace AllowanceHistoryContent

} // namespace tallyvane
