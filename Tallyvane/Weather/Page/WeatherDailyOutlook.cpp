/*
 * Groups blended forecast points into calendar days and turns each day into a row of texts, and a
 * single point into a row of the hourly table. Days built by days() hold at least four points, and
 * low(), high() and wettest() rely on a day not being empty. scaleLow() and scaleHigh() span all
 * the days given, so that the bars from rangeBar() can be compared with one another. Nothing is
 * cached: each figure is worked out from the day's points on every call.
 */
#include "Tallyvane/Weather/Page/WeatherDailyOutlook.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Tallyvane/Charts/ClockText.h"
#include "Tallyvane/Weather/Page/PageText.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "WeatherCore/WeatherCondition.h"

namespace tallyvane {

namespace {

using PageText::kDash;
using PageText::whole;

// Points without a value are skipped, so the result is empty only when no point has one; a real 0
// still counts as a peak.
template <class Get> std::optional<double> peak(const std::vector<CombinedPoint>& points, Get get)
{
    std::optional<double> best;
    for (const auto& point : points)
        if (const auto v = get(point); v && (!best || *v > *best))
            best = *v;
    return best;
}

} // namespace

namespace WeatherDailyOutlook {

double Day::low() const
{
    // The iterator is dereferenced unchecked, so the day must have at least one point.
    return std::min_element(points.begin(), points.end(), [](auto& a, auto& b) {
        return a.temperature < b.temperature;
    })->temperature;
}

double Day::high() const
{
    return std::max_element(points.begin(), points.end(), [](auto& a, auto& b) {
        return a.temperature < b.temperature;
    })->temperature;
}

int Day::sources() const
{
    // The largest count at any one point, not the number of different sources over the day: points
    // with 2, 4 and 3 contributors give 4.
    int most = 0;
    for (const auto& point : points)
        most = std::max(most, point.contributors);
    return most;
}

const CombinedPoint& Day::wettest() const
{
    // A missing chance ranks as -1, below a real 0. The strict comparison keeps the earliest point
    // on a tie, and the first point of the day when none has a chance.
    const CombinedPoint* best = &points.front();
    for (const auto& point : points)
        if (point.rainChance.value_or(-1) > best->rainChance.value_or(-1))
            best = &point;
    return *best;
}

std::optional<double> Day::uv(const Calendar& calendar) const
{
    // A single midday point without UV voids the day, and so does having no midday point: a day
    // whose points start at 15 h gives nothing, even if they carry UV. Once midday is covered, the
    // peak is taken over all the day's points.
    bool midday = false;
    for (const auto& point : points) {
        const int hour = calendar.hour(point.time);
        if (hour >= 11 && hour <= 13) {
            if (!point.clearSkyUV)
                return std::nullopt;
            midday = true;
        }
    }
    return midday ? peak(points, [](const CombinedPoint& p) { return p.clearSkyUV; }) : std::nullopt;
}

std::optional<double> Day::rainPeak() const
{
    return peak(points, [](const CombinedPoint& p) { return p.rainChance; });
}

std::optional<double> Day::gustPeak() const
{
    return peak(points, [](const CombinedPoint& p) { return p.gustKph; });
}

std::vector<Day> days(const std::vector<CombinedPoint>& points, const Calendar& calendar)
{
    // Keyed by the start of the day in seconds, so the loop below meets the days in ascending
    // order whatever the order of the input.
    std::map<double, std::vector<CombinedPoint>> groups;
    for (const auto& point : points)
        groups[unixSeconds(calendar.startOfDay(point.time))].push_back(point);
    std::vector<Day> result;
    for (auto& [start, group] : groups) {
        // Short days are skipped before the limit of ten is checked, so they don't use up a place.
        if (group.size() < 4)
            continue;
        std::stable_sort(group.begin(), group.end(), [](auto& a, auto& b) { return a.time < b.time; });
        result.push_back({ dateFromUnixSeconds(start), std::move(group) });
        if (result.size() == 10)
            break;
    }
    return result;
}

double scaleLow(const std::vector<Day>& days)
{
    if (days.empty())
        return 0;
    double low = INFINITY;
    for (const auto& day : days)
        low = std::min(low, day.low());
    return std::floor(low);
}

double scaleHigh(const std::vector<Day>& days)
{
    if (days.empty())
        return 1;
    double high = -INFINITY;
    for (const auto& day : days)
        high = std::max(high, day.high());
    return std::ceil(high);
}

Bar rangeBar(const Day& day, double scaleLow, double scaleHigh, double width)
{
    // A span of at least 1 avoids dividing by zero. On a scale of 5 to 25 in a cell 200 wide, a
    // day from 10 to 18 gets offset 50 and width 80.
    const double span = std::max(scaleHigh - scaleLow, 1.0);
    return { width * (day.low() - scaleLow) / span, std::max(4.0, width * (day.high() - day.low()) / span) };
}

Row row(const Day& day, const WeatherContext& context)
{
    const auto& calendar = context.calendar;
    const auto local = calendar.local(day.date);
    const int sources = day.sources();
    // The condition is the one at the wettest point, not the day's most frequent.
    return {
        calendar.isSameDay(day.date, context.now) ? "Today"
                                                  : ClockText::weekday(local) + " " + std::to_string(local.day),
        day.wettest().condition,
        context.temperatureText(day.low()),
        context.temperatureText(day.high()),
        whole(day.rainPeak(), "%"),
        context.windText(day.gustPeak()),
        whole(day.uv(calendar)),
        sources,
        sources <= 2,
    };
}

} // namespace WeatherDailyOutlook

namespace WeatherHourlyTable {

std::array<std::string, 10> row(const CombinedPoint& p, const WeatherContext& context)
{
    // The order of the cells must match kHeaders. Humidity is multiplied by 100 because it is held
    // as a fraction.
    return {
        context.dayTimeLabel(p.time),
        std::string(title(weatherConditionFromText(p.condition))),
        context.temperatureText(p.temperature),
        // Only a forecast apparent temperature; the air's own would pass for one.
        p.apparentTemperature ? context.temperatureText(*p.apparentTemperature) : kDash,
        whole(p.rainChance),
        p.rainMm && std::isfinite(*p.rainMm) ? fmt::format("{:.1f}", *p.rainMm) : kDash,
        context.windText(p.windKph),
        context.windText(p.gustKph),
        whole(p.humidity ? std::optional(*p.humidity * 100) : std::nullopt, "%"),
        whole(p.clearSkyUV),
    };
}

} // namespace WeatherHourlyTable
} // namespace tallyvane
