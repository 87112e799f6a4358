/*
 * Answers the views' questions by scanning hourly points. The outlooks and the UV run first cut
 * the series to a window with upcoming, then pick extremes from what is left. The disagreement
 * search works on the separate source forecasts instead, matching each one's nearest point to a
 * shared sampling time. Optional fields pass through usable before they are compared, so a NaN
 * cannot upset an ordering. Several functions rely on the input being in ascending time order.
 */
#include "WeatherCore/WeatherInsights.h"

#include <algorithm>
#include <cmath>

namespace tallyvane::WeatherInsights {

namespace {

constexpr double kHour = 3600;
constexpr double kSampleStep = 3 * kHour;
// Half the sampling step, so the windows of neighbouring samples meet and a point exactly between
// two samples counts for both.
constexpr double kNearbyPoint = 1.5 * kHour;

using OptionalField = std::optional<double> CombinedPoint::*;

// A present, comparable value (a NaN is treated like an absent one).
std::optional<double> usable(const std::optional<double>& value)
{
    if (value && !std::isnan(*value))
        return value;
    return std::nullopt;
}

// The first point with the greatest value of the field among those that carry one.
std::optional<CombinedPoint> firstGreatest(const std::vector<CombinedPoint>& points, OptionalField field)
{
    const CombinedPoint* best = nullptr;
    for (const auto& point : points) {
        const auto value = usable(point.*field);
        // best only ever points at an entry whose field passed usable, so dereferencing that field
        // is valid. The strict comparison keeps the earlier point on ties.
        if (value && (!best || *value > *(best->*field)))
            best = &point;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

// The largest value of the field; with `everyPoint`, none as soon as one point lacks it.
std::optional<double> largest(const std::vector<CombinedPoint>& series, OptionalField field, bool everyPoint)
{
    std::optional<double> peak;
    for (const auto& point : series) {
        const auto value = usable(point.*field);
        if (!value) {
            if (everyPoint)
                return std::nullopt;
            continue;
        }
        if (!peak || *value > *peak)
            peak = value;
    }
    return peak;
}

std::optional<double> smallest(const std::vector<CombinedPoint>& series, OptionalField field)
{
    std::optional<double> low;
    for (const auto& point : series) {
        const auto value = usable(point.*field);
        if (value && (!low || *value < *low))
            low = value;
    }
    return low;
}

// The point of the forecast nearest to t within 90 minutes; the earlier one on ties.
const ForecastPoint* nearestPoint(const SourceForecast& forecast, Date t)
{
    const ForecastPoint* nearest = nullptr;
    double nearestDistance = 0;
    for (const auto& point : forecast.points) {
        const double distance = std::fabs((point.time - t).count());
        // The limit is inclusive: for 12:00, points at 10:30 and 13:30 both qualify, and the
        // strict comparison then keeps whichever comes first in the list.
        if (distance <= kNearbyPoint && (!nearest || distance < nearestDistance)) {
            nearest = &point;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace

std::vector<CombinedPoint> upcoming(const std::vector<CombinedPoint>& series, Date now, double hours)
{
    // Each point stands for the hour that starts at its time, so the hour in progress must stay
    // in. At 14:30 with two hours asked, the points at 14:00, 15:00 and 16:00 are kept; 13:00 has
    // ended.
    const Date earliest = now - Seconds(kHour);
    const Date latest = now + Seconds(hours * kHour);
    std::vector<CombinedPoint> result;
    for (const auto& point : series) {
        if (point.time > earliest && point.time <= latest)
            result.push_back(point);
    }
    return result;
}

std::optional<Date> coverageStart(const std::vector<CombinedPoint>& series)
{
    if (series.empty())
        return std::nullopt;
    return series.front().time;
}

std::optional<Date> coverageEnd(const std::vector<CombinedPoint>& series)
{
    if (series.empty())
        return std::nullopt;
    // The last point covers a full hour, so a series ending with a 23:00 point reaches to
    // midnight.
    return series.back().time + Seconds(kHour);
}

std::optional<TemperatureRange> temperatureRange(const std::vector<CombinedPoint>& series)
{
    std::optional<TemperatureRange> range;
    for (const auto& point : series) {
        const double t = point.temperature;
        if (std::isnan(t))
            continue;
        // The first usable temperature seeds both ends; starting from the struct's zeros would
        // wrongly pull 0 °C into the range.
        if (!range)
            range = TemperatureRange { t, t };
        range->lowest = std::min(range->lowest, t);
        range->highest = std::max(range->highest, t);
    }
    return range;
}

std::optional<double> peakWind(const std::vector<CombinedPoint>& series)
{
    return largest(series, &CombinedPoint::windKph, false);
}

std::optional<double> peakRainChance(const std::vector<CombinedPoint>& series)
{
    return largest(series, &CombinedPoint::rainChance, true);
}

std::optional<double> peakUV(const std::vector<CombinedPoint>& series)
{
    return largest(series, &CombinedPoint::clearSkyUV, true);
}

RainOutlook rainOutlook(const std::vector<CombinedPoint>& series, Date now, double hours)
{
    const auto points = upcoming(series, now, hours);
    RainOutlook outlook;
    outlook.wettest = firstGreatest(points, &CombinedPoint::rainChance);
    for (const auto& point : points) {
        // An absent or NaN amount adds nothing, so a total of 0 can mean either dry hours or no
        // amounts given.
        if (const auto mm = usable(point.rainMm))
            outlook.totalMm += *mm;
        if (point.rainChance)
            ++outlook.hoursWithChance;
    }
    return outlook;
}

WindOutlook windOutlook(const std::vector<CombinedPoint>& series, Date now, double hours)
{
    const auto points = upcoming(series, now, hours);
    WindOutlook outlook;
    outlook.lowestWind = smallest(points, &CombinedPoint::windKph);
    outlook.highestWind = largest(points, &CombinedPoint::windKph, false);
    outlook.gustiest = firstGreatest(points, &CombinedPoint::gustKph);
    for (const auto& point : points) {
        if (point.gustKph)
            outlook.gustCoverageEnd = point.time;
    }
    return outlook;
}

std::optional<Run> uvRun(const std::vector<CombinedPoint>& series, Date now, double threshold)
{
    const auto points = upcoming(series, now, 24);
    // A missing value reads as 0, which ends a run for any threshold above 0 but would qualify at
    // a threshold of 0 or less.
    const auto uv = [](const CombinedPoint& p) { return usable(p.clearSkyUV).value_or(0); };
    const auto qualifies = [&](const CombinedPoint& p) { return uv(p) >= threshold; };
    const auto first = std::find_if(points.begin(), points.end(), qualifies);
    if (first == points.end())
        return std::nullopt;
    auto last = first;
    auto peak = first;
    // A step of more than one hour ends the run even if the next point qualifies. With threshold 3
    // and values 2, 3, 5, 5, 2 from 10:00, the run goes from 11:00 to 14:00 and its peak is the
    // 12:00 point.
    for (auto next = first + 1; next != points.end() && qualifies(*next) && (next->time - last->time).count() <= kHour;
         ++next) {
        last = next;
        if (uv(*next) > uv(*peak))
            peak = next;
    }
    return Run { first->time, last->time + Seconds(kHour), *peak };
}

std::optional<Disagreement> largestDisagreement(
    const std::vector<SourceForecast>& forecasts, const PointValue& value, Date from, Date to)
{
    // An endless range would never finish sampling.
    if (!std::isfinite(unixSeconds(from)) || !std::isfinite(unixSeconds(to)))
        return std::nullopt;
    std::optional<Disagreement> best;
    // The end is sampled only when it falls on a step: 06:00 to 13:00 gives 06:00, 09:00 and
    // 12:00. If from is later than to, nothing is sampled and the result is empty.
    for (Date t = from; t <= to; t += Seconds(kSampleStep)) {
        std::optional<double> low;
        std::optional<double> high;
        int count = 0;
        for (const auto& forecast : forecasts) {
            const auto* point = nearestPoint(forecast, t);
            if (!point)
                continue;
            const auto v = usable(value(*point));
            if (!v)
                continue;
            // The first value seeds both bounds through value_or. Sources giving 12, 15 and 19 end
            // with low 12, high 19, a spread of 7 and a count of 3.
            low = std::min(low.value_or(*v), *v);
            high = std::max(high.value_or(*v), *v);
            ++count;
        }
        // The count is tested first because low and high are still empty when no source had a
        // value.
        if (count >= 2 && (!best || *high - *low > best->spread))
            best = Disagreement { t, *high - *low, count };
    }
    return best;
}

} // namespace tallyvane::WeatherInsights
