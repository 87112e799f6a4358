#pragma once

#include <string>
#include <vector>

#include "Tallyvane/Kit/CsvFormat.h"
#include "WeatherCore/CombinedPoint.h"

namespace tallyvane::ForecastCsv {

inline constexpr const char* kFileName = "Weather-Forecast.csv";

// The header and one row per point, in the blend's own metric units: times in UTC, every present
// number in its shortest exact decimal form, absent values as empty cells.
CsvFormat::Rows rows(const std::vector<CombinedPoint>& points);

} // namespace tallyvane::ForecastCsv
