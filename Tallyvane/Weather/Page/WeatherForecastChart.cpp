/*
 * Derives what the chart draws from its points: the time and temperature ranges, the tops of the
 * wind and rain scales, a value's height within its lane, and the series cut into unbroken runs.
 * The run methods differ only in the value they pick and share one splitter. That splitter and
 * timeDomain() take the points to be in ascending time. Nothing is kept between calls, so a change
 * to the fields shows in the next read.
 */
#include "Tallyvane/Weather/Page/WeatherForecastChart.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tallyvane {

namespace {

using Value = std::function<std::optional<double>(const CombinedPoint&)>;

// A run ends at a point without a value or after too long a step. Values at 0, 1 and 3 h with an
// empty point at 2 h give "chance0" with two points and "chance1" with one.
std::vector<WeatherForecastChart::Run> runs(
    const std::vector<CombinedPoint>& points, const std::string& prefix, const Value& value)
{
    std::vector<WeatherForecastChart::Run> result;
    std::vector<std::pair<Date, double>> current;
    std::optional<Date> previous;
    // The id uses the number of runs closed so far, and empty stretches add none, so ids count up
    // from 0 without holes.
    const auto close = [&] {
        if (!current.empty())
            result.push_back({ prefix + std::to_string(result.size()), std::move(current) });
        current.clear();
    };
    for (const auto& point : points) {
        const auto v = value(point);
        if (v && (!previous || (point.time - *previous).count() <= WeatherForecastChart::kRunGapSeconds)) {
            current.emplace_back(point.time, *v);
        } else {
            close();
            if (v)
                current.emplace_back(point.time, *v);
        }
        // Moves on even when the point has no value, so the gap is measured between neighbouring
        // points, not between values.
        previous = point.time;
    }
    close();
    return result;
}

} // namespace

std::pair<Date, Date> WeatherForecastChart::timeDomain() const
{
    const Date start = points.empty() ? context.now : points.front().time;
    const Date last = points.empty() ? start : points.back().time;
    // At least an hour wide, so that no points or a single one still give a usable axis.
    return { start, std::max(last, start + Seconds(3600)) };
}

WeatherForecastChart::Range WeatherForecastChart::temperatureDomain() const
{
    double low = INFINITY, high = -INFINITY;
    const auto take = [&](double value) {
        if (std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    };
    for (const auto& point : points) {
        take(point.low);
        take(point.high);
        if (point.apparentTemperature)
            take(*point.apparentTemperature);
    }
    if (observation)
        take(observation->temperatureC);
    // Still inverted only if no finite value was taken; a fixed range then stands in.
    if (low > high)
        return { -1, 31 };
    // One degree of room on each side, then out to whole degrees: 3.4 to 17.2 becomes 2 to 19.
    return { std::floor(low - 1), std::ceil(high + 1) };
}

double WeatherForecastChart::windScaleTop() const
{
    std::optional<double> highest;
    for (const auto& point : points) {
        // Wind speed stands in only at points that have no gust.
        const auto value = point.gustKph ? point.gustKph : point.windKph;
        if (value && (!highest || *value > *highest))
            highest = *value;
    }
    if (!highest)
        return 22;
    const double scaled = 1.1 * *highest;
    // A peak of 30 gives a top of 33; a peak of 10 gives 11, which is raised to 20.
    return scaled > 20 ? scaled : 20;
}

double WeatherForecastChart::rainScaleTop() const
{
    double highest = 0;
    for (const auto& point : points)
        if (point.rainMm && *point.rainMm > highest)
            highest = *point.rainMm;
    return std::max(2.0, highest);
}

double WeatherForecastChart::lanePosition(double value, Range domain, Lane lane)
{
    const double span = std::max(domain.second - domain.first, 0.0001);
    // Values outside the domain stick to the lane's edge. NaN passes through clamp, hence the
    // check after it. With a domain of 0 to 20, the value 10 lands at 84 in the lane from 68 to
    // 100.
    double fraction = std::clamp((value - domain.first) / span, 0.0, 1.0);
    if (std::isnan(fraction))
        fraction = 0;
    return lane.first + (lane.second - lane.first) * fraction;
}

std::vector<WeatherForecastChart::Run> WeatherForecastChart::bandRuns() const
{
    // These runs carry only each point's high; the low is not in them.
    return runs(points, "band", [](const CombinedPoint& p) { return std::optional(p.high); });
}

std::vector<WeatherForecastChart::Run> WeatherForecastChart::feelsRuns() const
{
    return runs(points, "feels", [](const CombinedPoint& p) { return p.apparentTemperature; });
}

std::vector<WeatherForecastChart::Run> WeatherForecastChart::temperatureRuns() const
{
    return runs(points, "temp", [](const CombinedPoint& p) { return std::optional(p.temperature); });
}

std::vector<WeatherForecastChart::Run> WeatherForecastChart::rainChanceRuns() const
{
    return runs(points, "chance", [](const CombinedPoint& p) { return p.rainChance; });
}

std::vector<WeatherForecastChart::Run> WeatherForecastChart::windRuns() const
{
    return runs(points, "wind", [](const CombinedPoint& p) { return p.windKph; });
}

std::optional<CombinedPoint> WeatherForecastChart::selectedPoint() const
{
    if (!selection || points.empty())
        return std::nullopt;
    // The strict comparison lets the earlier point win a tie: 10:30 between points at 10:00 and
    // 11:00 picks 10:00.
    const CombinedPoint* best = &points.front();
    for (const auto& point : points)
        if (std::abs((point.time - *selection).count()) < std::abs((best->time - *selection).count()))
            best = &point;
    return *best;
}

} // namespace tallyvane
