#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "MeterCore/Date.h"
#include "WeatherCore/CombinedPoint.h"
#include "WeatherCore/ConditionFamily.h"
#include "WeatherCore/ForecastPoint.h"
#include "WeatherCore/SourceForecast.h"
#include "WeatherCore/WeatherSource.h"

// The consensus of all current sources: one CombinedPoint per whole UTC hour from the current
// hour on, from every source that has a point at that hour. Pure functions; nothing fails:
// missing data gives missing results.
namespace tallyvane::WeatherBlend {

inline constexpr int kMaximumHours = 240;

// One source's points assigned to whole UTC hours (seconds since 1970), the closest point
// winning each hour. Points to the forecasts it was built from, which must outlive it.
struct HourTable {
    WeatherSource source = WeatherSource::metNorway;
    std::unordered_map<std::int64_t, const ForecastPoint*> points;
};

// The consensus for `hours` hours (clamped to 1...240) from the current UTC hour, ascending; an
// hour without a contributor or without a finite temperature is left out.
std::vector<CombinedPoint> combine(const std::vector<SourceForecast>& forecasts, Date now, int hours);

// The last consensus, kept and handed out again while what it was made from is the same: each
// source's newest current forecast (its source and points; not its fetch or issue time) and the
// current hour. A fetch that brings the same points again, or a minute within the same hour,
// costs a comparison instead of a blend.
class Memo {
public:
    // Brings the kept consensus up to date; true when it was blended anew.
    bool update(const std::vector<SourceForecast>& forecasts, Date now, int hours);
    const std::vector<CombinedPoint>& points() const { return m_points; }

private:
    std::vector<std::pair<WeatherSource, std::vector<ForecastPoint>>> m_inputs;
    std::optional<Date> m_hour;
    int m_hours = 0;
    std::vector<CombinedPoint> m_points;
};

// Per source, in source order, its newest current forecast when it covers the current hour.
std::vector<SourceForecast> latestPerSource(const std::vector<SourceForecast>& forecasts, Date now);
std::vector<SourceForecast> currentForecasts(const std::vector<SourceForecast>& forecasts, Date now);

// The hour table of the source's newest current forecast; none without one. A point within
// 1800 s of an hour is a candidate for it; of equally close points the earlier in the list stays.
std::optional<HourTable> alignHours(WeatherSource source, const std::vector<SourceForecast>& forecasts, Date now);

// The blended hour start + index hours; none without contributors or a finite temperature.
std::optional<CombinedPoint> combineHour(int index, Date start, const std::vector<HourTable>& tables);

// Middle of the finite values (mean of the two middle ones for an even count).
std::optional<double> median(std::vector<double> values);
// Circular mean of the finite directions within 0...360; none when they cancel out.
std::optional<double> meanDirection(const std::vector<double>& degrees);
// Weighted median over pairs of (value, weight) with a finite value and a finite positive weight.
std::optional<double> weightedMedian(std::vector<std::pair<double, double>> valuesAndWeights);

// The condition vote of one hour: one of the contributors' own texts, or "Cloudy",
// "Partly cloudy", "Clear" or "Unknown".
std::string condition(const std::vector<const ForecastPoint*>& points, const std::vector<double>& weights,
    std::optional<double> rainChance, std::optional<double> rainMm, std::optional<double> cloudPercent,
    double temperature);

} // namespace tallyvane::WeatherBlend
