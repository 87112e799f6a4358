/*
 * Prepares the blended hours for the page's sections and normalises the choices its pickers store.
 * `visible` cuts the full list to the chosen range, and its result is what `inspected`,
 * `timeDomain` and `runs` expect. Those three rely on the points being in ascending time, which
 * `visible` preserves but does not establish. The text helpers give absent readings a common dash.
 */
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"

#include <algorithm>
#include <cmath>

#include "MeterCore/CountText.h"
#include "Tallyvane/Kit/AnalysisBlocks.h"
#include "Tallyvane/Weather/Page/PageText.h"
#include "Tallyvane/Weather/WeatherFormatting.h"

namespace tallyvane::AnalysisPoints {

std::vector<CombinedPoint> visible(const std::vector<CombinedPoint>& all, Date now, int hours)
{
    // Rounding down keeps the hour in progress: at 14:40 UTC with 24 hours, the point at 14:00 is
    // kept and the one at 14:00 the next day is not.
    const double hourStart = std::floor(unixSeconds(now) / 3600) * 3600;
    const double rangeEnd = hourStart + hours * 3600.0;
    std::vector<CombinedPoint> kept;
    for (const auto& point : all) {
        const double t = unixSeconds(point.time);
        if (t >= hourStart && t < rangeEnd)
            kept.push_back(point);
    }
    return kept;
}

std::optional<CombinedPoint> inspected(const std::vector<CombinedPoint>& visible, std::optional<Date> inspect)
{
    if (visible.empty())
        return std::nullopt;
    if (!inspect)
        return visible.front();
    const CombinedPoint* best = &visible.front();
    double bestDistance = std::abs(unixSeconds(best->time) - unixSeconds(*inspect));
    for (const auto& point : visible) {
        const double distance = std::abs(unixSeconds(point.time) - unixSeconds(*inspect));
        // The strict comparison keeps the first of two equally near points, so inspecting 14:30
        // between 14:00 and 15:00 gives 14:00.
        if (distance < bestDistance) {
            best = &point;
            bestDistance = distance;
        }
    }
    return *best;
}

std::pair<Date, Date> timeDomain(const std::vector<CombinedPoint>& visible, Date now)
{
    const Date lower = visible.empty() ? now : visible.front().time;
    const Date last = visible.empty() ? lower : visible.back().time;
    // The minimum keeps the axis from having zero width: a single point at 14:00 gives 14:00 to
    // 15:00.
    return { lower, std::max(last, lower + Seconds(3600)) };
}

// The result has one number per point, starting at 0 and never falling, so callers can index it
// alongside `visible`. A step of 3600 s continues a run, while one of 7200 s exceeds the limit and
// starts a new one.
std::vector<std::int64_t> runs(const std::vector<CombinedPoint>& visible, std::optional<Field> field)
{
    std::vector<std::int64_t> numbers;
    numbers.reserve(visible.size());
    std::int64_t run = 0;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (i > 0) {
            const auto& previous = visible[i - 1];
            const bool gap = unixSeconds(visible[i].time) - unixSeconds(previous.time) > kRunGapSeconds;
            // `*field` unwraps the optional to the member pointer, which `.*` then applies to the
            // point. The test is for presence, so a reading of zero does not break a run. It looks
            // at the previous point: the one lacking the value keeps the old number and the next
            // one starts afresh, and callers skip the empty point themselves.
            const bool missing = field && !(previous.**field);
            if (gap || missing)
                ++run;
        }
        numbers.push_back(run);
    }
    return numbers;
}

std::string measureText(std::optional<double> value, int decimals, std::string_view suffix)
{
    if (!value)
        return PageText::kDash;
    // A whole figure is rounded as every other view rounds the same reading, halves away from zero.
    if (decimals == 0)
        return PageText::whole(value, suffix);
    return analysisNumber(value, decimals) + std::string(suffix);
}

double displayTemperature(double celsius, TemperatureUnit unit)
{
    return WeatherFigures::temperatureIn(celsius, unit);
}

std::string_view temperatureUnitLabel(TemperatureUnit unit)
{
    return unit == TemperatureUnit::celsius ? "\u00b0C" : "\u00b0F";
}

int normalisedHours(double stored)
{
    // Only an exact match counts, so a stored 72.0 gives 72 while 72.5 falls back to the default.
    for (int hours : { 24, 48, 72, 240 })
        if (stored == hours)
            return hours;
    return kDefaultHours;
}

namespace {

// The first entry doubles as the default, so the order of the lists below matters and a list must
// not be empty.
std::string oneOf(std::string_view stored, std::initializer_list<std::string_view> values)
{
    for (auto value : values)
        if (stored == value)
            return std::string(value);
    return std::string(*values.begin());
}

} // namespace

std::string normalisedPage(std::string_view stored)
{
    return oneOf(stored, { "forecast", "sources", "data" });
}

std::string normalisedMetric(std::string_view stored)
{
    return oneOf(stored, { "temperature", "wind", "rain", "chance" });
}

std::string agreementLine(const CombinedPoint& point, const std::optional<std::string>& latestUpdate)
{
    return std::string(point.agreement()) + " \u00b7 " + CountText::of(point.contributors, "contributing feed")
        + " \u00b7 " + (latestUpdate ? "Latest source update " + *latestUpdate : "No fetch time");
}

ConditionFigures conditionFigures(const CombinedPoint& point, const WeatherSettings& settings)
{
    ConditionFigures figures;
    figures.temperature = WeatherFormatting::temperature(point.temperature, settings.temperatureUnit);
    figures.feelsLike = point.apparentTemperature
        ? WeatherFormatting::temperature(*point.apparentTemperature, settings.temperatureUnit)
        : PageText::kDash;
    // `PageText::whole` takes the optional itself, whereas the temperature and wind formatters
    // take a plain number and need the presence test around them.
    figures.rainChance = PageText::whole(point.rainChance, "%");
    figures.wind
        = point.windKph ? WeatherFormatting::windSpeed(*point.windKph, settings.windSpeedUnit) : PageText::kDash;
    return figures;
}

} // namespace tallyvane::AnalysisPoints
