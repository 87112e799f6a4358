#pragma once

#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "WeatherCore/ForecastDaySummary.h"
#include "WeatherCore/WeatherSettings.h"

// The analysis page's daily list: every calendar day of the whole blend (not only the chosen
// range), its label texts and the points an expanded day shows. Pure; main thread.
namespace tallyvane::AnalysisDailyList {

struct DayTexts {
    std::string date; // "Tue, Dec 11"
    std::string range; // "10° – 20°"
    std::string peakRain; // "Peak rain 40%"
    std::string points; // "3 forecast points"
    bool operator==(const DayTexts&) const = default;
};
DayTexts texts(const ForecastDaySummary& day, const WeatherSettings& settings, const Calendar& calendar);
// The points of the calendar day of `date`, in their stored order.
std::vector<CombinedPoint> pointsOfDay(const std::vector<CombinedPoint>& all, Date date, const Calendar& calendar);

inline constexpr const char* kCaption = "Today\u2019s high/low covers the remaining forecast, not earlier "
                                        "observations. Rain chance is the highest available hourly probability.";

} // namespace tallyvane::AnalysisDailyList
