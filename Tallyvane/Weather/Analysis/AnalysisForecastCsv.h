#pragma once

#include <vector>

#include "Tallyvane/Kit/CsvFormat.h"
#include "WeatherCore/CombinedPoint.h"

// The analysis page's forecast export: one row per hour of the chosen range in the blend's own
// units (times in UTC, shortest exact decimals, absent values as empty cells).
namespace tallyvane::AnalysisForecastCsv {

inline constexpr const char* kFileName = "Weather-Forecast.csv";

CsvFormat::Rows rows(const std::vector<CombinedPoint>& visible);

} // namespace tallyvane::AnalysisForecastCsv
