/*
 * Blends the current forecasts of several sources into one series of hourly points. combine builds
 * an hour table per source with alignHours, then combineHour looks up the same hour in each table
 * and merges what it finds: a weighted median for temperature, plain medians for the other
 * numbers, a circular mean for wind direction and a vote for the condition. The tables point into
 * the caller's forecasts, which must stay unchanged until the blend is done. Memo keeps the last
 * series with copies of its inputs and blends again only when these, the hour or the requested
 * length differ.
 */
#include "WeatherCore/WeatherBlend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "MeterCore/JsonGuard.h"
#include "WeatherCore/ForecastSelection.h"

namespace tallyvane::WeatherBlend {

namespace {

constexpr double kHour = 3600;
constexpr double kHalfHour = 1800;

using OptionalField = std::optional<double> ForecastPoint::*;

// MET Norway and Bright Sky share one vote when both contribute.
bool sharesVote(WeatherSource source)
{
    return source == WeatherSource::metNorway || source == WeatherSource::brightSky;
}

// Sources lacking the field are skipped, so each field may rest on a different number of sources.
// Unlike the temperature, these medians ignore the vote weights.
std::optional<double> medianOf(const std::vector<const ForecastPoint*>& points, OptionalField field)
{
    std::vector<double> values;
    values.reserve(points.size());
    for (const auto* point : points) {
        if (const auto& value = point->*field)
            values.push_back(*value);
    }
    return median(std::move(values));
}

} // namespace

std::vector<SourceForecast> latestPerSource(const std::vector<SourceForecast>& forecasts, Date now)
{
    return ForecastSelection::latestPerSource(forecasts, now);
}

std::vector<SourceForecast> currentForecasts(const std::vector<SourceForecast>& forecasts, Date now)
{
    return latestPerSource(forecasts, now);
}

std::optional<HourTable> alignHours(WeatherSource source, const std::vector<SourceForecast>& forecasts, Date now)
{
    const SourceForecast* forecast = ForecastSelection::newestCurrent(source, forecasts, now);
    if (!forecast)
        return std::nullopt;
    HourTable table { source, {} };
    table.points.reserve(forecast->points.size() + 1);
    // Distance of the point now holding each hour, kept only while the table is built, so that a
    // later point can be compared with it.
    std::unordered_map<std::int64_t, double> distances;
    distances.reserve(forecast->points.size() + 1);
    for (const auto& point : forecast->points) {
        const double t = unixSeconds(point.time);
        const double base = std::floor(t / kHour) * kHour;
        // A point is offered to the hour before and the hour after it. At t = 5400 the base is
        // 3600, and both 3600 and 7200 are exactly 1800 s away, so the one point fills both hours;
        // at t = 5000 only 3600 is near enough.
        for (const double candidate : { base, base + kHour }) {
            // An hour that is no usable key (a time that is not finite or out of range) takes no point.
            const auto hour = checkedInteger(candidate);
            if (!hour)
                continue;
            const double distance = std::fabs(t - double(*hour));
            if (distance > kHalfHour)
                continue;
            const auto known = distances.find(*hour);
            // The strict comparison keeps the earlier point on a tie; with <= the result would go
            // to the last one listed.
            if (known == distances.end() || distance < known->second) {
                distances[*hour] = distance;
                table.points[*hour] = &point;
            }
        }
    }
    return table;
}

std::optional<double> median(std::vector<double> values)
{
    // NaN has to go before the sort, since it breaks the ordering std::sort relies on.
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // For 1, 4, 9 the middle is index 1, giving 4; for 1, 4, 9, 10 it is index 2, giving (4 + 9) /
    // 2 = 6.5.
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

std::optional<double> meanDirection(const std::vector<double>& degrees)
{
    double x = 0;
    double y = 0;
    bool any = false;
    for (const double v : degrees) {
        if (!std::isfinite(v) || v < 0 || v > 360)
            continue;
        // Directions are added as unit vectors because plain averaging fails across north: 350 and
        // 10 would average to 180, while their vectors add up to a direction of about 0.
        const double radians = v * std::numbers::pi / 180;
        x += std::cos(radians);
        y += std::sin(radians);
        any = true;
    }
    // Opposite winds such as 0 and 180 leave a sum that is zero but for rounding, and its angle
    // would be meaningless; hence the small threshold instead of a test for exact zero.
    if (!any || std::hypot(x, y) <= 1e-6)
        return std::nullopt;
    const double mean = std::atan2(y, x) * 180 / std::numbers::pi;
    // atan2 gives -180 to 180 once in degrees, so -90 becomes 270.
    return mean < 0 ? mean + 360 : mean;
}

std::optional<double> weightedMedian(std::vector<std::pair<double, double>> valuesAndWeights)
{
    std::erase_if(valuesAndWeights, [](const auto& pair) {
        return !std::isfinite(pair.first) || !std::isfinite(pair.second) || !(pair.second > 0);
    });
    std::stable_sort(valuesAndWeights.begin(), valuesAndWeights.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    double total = 0;
    for (const auto& pair : valuesAndWeights)
        total += pair.second;
    const double half = total * 0.5;
    // Also catches the empty list, whose total is 0, so back() below is never called on an empty
    // vector.
    if (!(half > 0))
        return std::nullopt;
    double cumulative = 0;
    const std::size_t n = valuesAndWeights.size();
    for (std::size_t j = 0; j < n; ++j) {
        cumulative += valuesAndWeights[j].second;
        // When the weights so far make up exactly half, the median lies between this value and the
        // next. Values 10, 12, 14 with weights 1, 0.5, 0.5 have a half of 1, reached at 10, so the
        // result is 11. The tolerance absorbs rounding in fractional weights.
        if (j + 1 < n && std::fabs(cumulative - half) < 1e-6)
            return (valuesAndWeights[j].first + valuesAndWeights[j + 1].first) / 2;
        if (cumulative >= half)
            return valuesAndWeights[j].first;
    }
    return valuesAndWeights.back().first;
}

std::optional<CombinedPoint> combineHour(int index, Date start, const std::vector<HourTable>& tables)
{
    const Date time = start + Seconds(index * kHour);
    const auto key = checkedInteger(unixSeconds(time));
    if (!key)
        return std::nullopt;

    std::vector<const ForecastPoint*> points;
    std::vector<WeatherSource> sources;
    for (const auto& table : tables) {
        // Table keys are whole multiples of 3600 and must match exactly, so start has to lie on a
        // UTC hour. points and sources grow together and share their indexes, as weights does
        // below.
        if (const auto it = table.points.find(*key); it != table.points.end()) {
            points.push_back(it->second);
            sources.push_back(table.source);
        }
    }
    if (points.empty())
        return std::nullopt;

    const auto shared = std::count_if(sources.begin(), sources.end(), sharesVote);
    std::vector<double> weights;
    std::vector<std::pair<double, double>> temperatures;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The weight depends on who contributes to this hour: with both sharing sources present
        // each gets 0.5, and where only one has a point it gets the full 1.
        weights.push_back(sharesVote(sources[i]) ? 1.0 / double(std::max<std::ptrdiff_t>(shared, 1)) : 1.0);
        temperatures.emplace_back(points[i]->temperature, weights.back());
    }
    const auto temperature = weightedMedian(std::move(temperatures));
    if (!temperature)
        return std::nullopt;

    CombinedPoint combined;
    combined.time = time;
    combined.temperature = *temperature;
    // A NaN temperature neither lowers nor raises the spread, whatever the order of the sources.
    combined.low = combined.high = *temperature;
    for (const auto* point : points) {
        if (!std::isfinite(point->temperature))
            continue;
        combined.low = std::min(combined.low, point->temperature);
        combined.high = std::max(combined.high, point->temperature);
    }
    // These three come first because the condition vote takes them as input.
    combined.rainChance = medianOf(points, &ForecastPoint::rainChance);
    combined.rainMm = medianOf(points, &ForecastPoint::rainMm);
    combined.cloudPercent = medianOf(points, &ForecastPoint::cloudPercent);
    combined.condition
        = condition(points, weights, combined.rainChance, combined.rainMm, combined.cloudPercent, *temperature);
    combined.windKph = medianOf(points, &ForecastPoint::windKph);
    combined.apparentTemperature = medianOf(points, &ForecastPoint::apparentTemperature);
    combined.humidity = medianOf(points, &ForecastPoint::humidity);
    combined.pressureHpa = medianOf(points, &ForecastPoint::pressureHpa);
    combined.dewPointC = medianOf(points, &ForecastPoint::dewPointC);
    combined.gustKph = medianOf(points, &ForecastPoint::gustKph);
    combined.clearSkyUV = medianOf(points, &ForecastPoint::clearSkyUV);
    std::vector<double> directions;
    for (const auto* point : points) {
        if (point->windDirection)
            directions.push_back(*point->windDirection);
    }
    combined.windDirection = meanDirection(directions);
    // Counts each source with a point at this hour, even one whose temperature was not finite and
    // so had no part in the median.
    combined.contributors = static_cast<int>(points.size());
    return combined;
}

std::vector<CombinedPoint> combine(const std::vector<SourceForecast>& forecasts, Date now, int hours)
{
    const Date start = ForecastSelection::currentHour(now);
    std::vector<HourTable> tables;
    for (const auto source : kAllWeatherSources) {
        if (auto table = alignHours(source, forecasts, now))
            tables.push_back(std::move(*table));
    }
    const int count = std::clamp(hours, 1, kMaximumHours);
    std::vector<CombinedPoint> series;
    if (tables.empty())
        return series;
    series.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Hours without a result leave a gap, so a position in the series is no hour offset;
        // readers must go by the point's time.
        if (auto point = combineHour(i, start, tables))
            series.push_back(std::move(*point));
    }
    return series;
}

bool Memo::update(const std::vector<SourceForecast>& forecasts, Date now, int hours)
{
    const Date hour = ForecastSelection::currentHour(now);
    std::vector<const SourceForecast*> used;
    for (const auto source : kAllWeatherSources)
        if (const auto* forecast = ForecastSelection::newestCurrent(source, forecasts, now))
            used.push_back(forecast);
    // An empty m_hour equals no date, so the first update always blends, even without forecasts.
    // The hours are compared as requested, before combine clamps them: going from 240 to 300
    // blends again although the length stays 240.
    const bool same = m_hour == hour && m_hours == hours
        && std::ranges::equal(used, m_inputs, [](const SourceForecast* forecast, const auto& kept) {
               return forecast->source == kept.first && forecast->points == kept.second;
           });
    if (same)
        return false;
    // Blended before the keys are stored: if this throws, the old series and the inputs it belongs
    // to still match.
    m_points = combine(forecasts, now, hours);
    m_hour = hour;
    m_hours = hours;
    m_inputs.clear();
    // The points are copied because `used` points into the caller's vector, which may be gone by
    // the next update.
    for (const auto* forecast : used)
        m_inputs.emplace_back(forecast->source, forecast->points);
    return true;
}

} // namespace tallyvane::WeatherBlend
