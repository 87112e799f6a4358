/*
 * Groups a series of points by calendar day and reduces each day to its temperature range, peak
 * rain chance, representative point and hour count. Grouping keeps the input order within a day,
 * which matters because ties for the representative go to the earlier point.
 */
#include "WeatherCore/ForecastDaySummary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tallyvane {

std::vector<ForecastDaySummary> ForecastDaySummary::days(
    const std::vector<CombinedPoint>& points, const Calendar& calendar)
{
    // The ordered map is what makes the summaries come out in ascending day order.
    std::map<Date, std::vector<CombinedPoint>> groups;
    for (const auto& point : points)
        groups[calendar.startOfDay(point.time)].push_back(point);
    std::vector<ForecastDaySummary> summaries;
    for (const auto& [dayStart, dayPoints] : groups) {
        if (auto summary = summarize(dayStart, dayPoints))
            summaries.push_back(std::move(*summary));
    }
    return summaries;
}

std::optional<ForecastDaySummary> ForecastDaySummary::summarize(Date dayStart, const std::vector<CombinedPoint>& points)
{
    if (points.empty())
        return std::nullopt;
    ForecastDaySummary summary;
    summary.date = dayStart;
    // Folded explicitly from the first point: a NaN never wins a comparison, whatever its place.
    summary.low = summary.high = points.front().temperature;
    // An absent (or NaN) rain chance ranks below every real one, 0 included.
    const auto rank
        = [](const CombinedPoint& p) { return p.rainChance && !std::isnan(*p.rainChance) ? *p.rainChance : -1.0; };
    const CombinedPoint* representative = &points.front();
    std::set<Date> times;
    for (const auto& point : points) {
        // The NaN test lets a real reading replace a NaN start: NaN, 4, 2 gives 4 and then 2.
        if (std::isnan(summary.low) || point.temperature < summary.low)
            summary.low = point.temperature;
        if (std::isnan(summary.high) || point.temperature > summary.high)
            summary.high = point.temperature;
        // Strictly greater, so with chances 40, 70, 70 the second point is kept.
        if (rank(point) > rank(*representative))
            representative = &point;
        if (point.rainChance
            && (!summary.peakHourlyRainChance || std::isnan(*summary.peakHourlyRainChance)
                || *point.rainChance > *summary.peakHourlyRainChance))
            summary.peakHourlyRainChance = point.rainChance;
        // A set, so two points with the same time count as one hour.
        times.insert(point.time);
    }
    summary.representative = *representative;
    summary.availableHours = static_cast<int>(times.size());
    return summary;
}

} // namespace tallyvane
