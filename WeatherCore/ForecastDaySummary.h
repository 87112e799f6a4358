#pragma once

#include <optional>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/Date.h"
#include "WeatherCore/CombinedPoint.h"

namespace tallyvane {

// One calendar day of a consensus series.
struct ForecastDaySummary {
    Date date; // the calendar's start of the day
    double low = 0; // lowest blended temperature of the day's points, °C
    double high = 0; // highest blended temperature
    std::optional<double> peakHourlyRainChance; // absent when no point carries a rain chance
    CombinedPoint representative; // the first point with the greatest rain chance
    int availableHours = 0; // distinct point times; callers decide whether a partial day shows

    bool operator==(const ForecastDaySummary&) const = default;

    // One summary per calendar day that has points, ascending; days follow the calendar's zone.
    static std::vector<ForecastDaySummary> days(const std::vector<CombinedPoint>& points, const Calendar& calendar);
    // The summary of one day's points, in their order; none for no points.
    static std::optional<ForecastDaySummary> summarize(Date dayStart, const std::vector<CombinedPoint>& points);
};

} // namespace tallyvane
