#pragma once

#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "Tallyvane/Charts/ClockText.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/WeatherSettings.h"

// The analysis page's hourly table in its two column sets, "Conditions" and "Atmosphere": the
// columns with their widths, the cells of a point and the table's height. Pure; main thread.
namespace tallyvane::AnalysisHourlyTable {

struct Column {
    const char* header;
    int minimumWidth;
    int idealWidth;
};

const std::vector<Column>& columns(bool atmosphere);
// The cells of one point in the chosen set, "—" for every absent field.
std::vector<std::string> cells(const CombinedPoint& point, bool atmosphere, const WeatherSettings& settings,
    const Calendar& calendar, ClockText::HourCycle cycle);
// 25 points a row plus 35, held to 180...440.
int height(std::size_t rows);

inline constexpr const char* kLegend = "Rain amount/chance applies to the next hour. \u2014 means unavailable.";
inline constexpr const char* kNote
    = "Gust is the source\u2019s period maximum near this time; DWD gusts are aligned to "
      "the following hour. Clear-sky UV is not cloud-adjusted.";

} // namespace tallyvane::AnalysisHourlyTable
