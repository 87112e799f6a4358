/*
 * Turns hourly weather samples into everything the trend chart draws, as free functions that keep
 * no state. The caller first cuts its list with trendSamples and hands the result to the others,
 * because an index from inspectedIndex or nearestIndex refers to that list. Inside chart the
 * samples pass through value and points, the points set the scale, and the lines, dots, rule and
 * time marks are built from both. Hours without a value give no point, so points and samples are
 * matched by date rather than by index.
 */
#include "Tallyvane/Weather/Dashboard/TrendChartContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Weather/WeatherFormatting.h"

namespace tallyvane::TrendChartContent {

std::string_view rawValue(Metric metric)
{
    return metric == Metric::rain ? "Rain" : "Temperature";
}

std::vector<WeatherSample> trendSamples(std::vector<WeatherSample> samples)
{
    // The stable sort keeps samples of the same date in the order they came, so the cut below
    // drops the same ones for the same input.
    std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    // Without this check a shorter list would be filled up with default samples.
    if (samples.size() > kHours)
        samples.resize(kHours);
    return samples;
}

std::optional<double> value(const WeatherSample& sample, Metric metric, TemperatureUnit unit)
{
    if (metric == Metric::rain) {
        if (!sample.precipitationProbability)
            return std::nullopt;
        // A chance of 0.35 gives 35, 1.2 gives 100 and -0.1 gives 0. A NaN passes both comparisons
        // unchanged, and readout shows it as a dash.
        return std::max(std::min(*sample.precipitationProbability * 100, 100.0), 0.0);
    }
    // 20 °C becomes 20 * 9 / 5 + 32 = 68 °F.
    return unit == TemperatureUnit::celsius ? sample.temperatureC : sample.temperatureC * 9 / 5 + 32;
}

std::vector<Point> points(const std::vector<WeatherSample>& trend, Metric metric, TemperatureUnit unit)
{
    std::vector<Point> made;
    long long segment = 0;
    std::optional<Date> previous;
    for (const auto& sample : trend) {
        const auto v = value(sample, metric, unit);
        if (!v) {
            // A missing value ends the line. Forgetting the previous date keeps the same gap from
            // being counted again by the time check below. Two missing hours in a row skip a
            // number, which does no harm, as only a change of number matters.
            ++segment;
            previous.reset();
            continue;
        }
        // Hourly samples, 3600 seconds apart, stay joined and so does a distance of exactly 5400;
        // two hours, 7200 seconds, start a new line.
        if (previous && unixSeconds(sample.date) - unixSeconds(*previous) > kJoinSeconds)
            ++segment;
        previous = sample.date;
        made.push_back({ sample.date, *v, segment });
    }
    return made;
}

std::string unitSymbol(Metric metric, TemperatureUnit unit)
{
    if (metric == Metric::rain)
        return "%";
    return unit == TemperatureUnit::celsius ? "\u00b0C" : "\u00b0F";
}

std::pair<double, double> yDomain(Metric metric, const std::vector<Point>& points)
{
    if (metric == Metric::rain || points.empty())
        return { 0, 100 };
    // The points are not empty here, so both iterators can be read.
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
    // Values from 10 to 20 get a margin of 2 and the domain 8 to 22. A flat 15 gets the least
    // margin of 1 and the domain 14 to 16, so the scale keeps a height.
    const double margin = std::max((high->value - low->value) * 0.2, 1.0);
    return { std::floor(low->value - margin), std::ceil(high->value + margin) };
}

std::vector<std::pair<double, std::string>> axisMarks(std::pair<double, double> domain, const std::string& unit)
{
    // The bounds and the midpoint, unrounded: a 12-24 domain reads 12, 18 and 24.
    std::vector<std::pair<double, std::string>> marks;
    if (!std::isfinite(domain.first) || !std::isfinite(domain.second))
        return marks;
    // For a domain of 13 to 20 the middle mark stays at 16.5 on the scale; only its label is a
    // whole number.
    for (const double mark : { domain.first, (domain.first + domain.second) / 2, domain.second })
        marks.emplace_back(mark, WeatherFormatting::wholeNumber(mark) + unit);
    return marks;
}

std::vector<std::pair<double, std::string>> hourMarks(
    Date first, Date last, const Calendar& calendar, ClockText::HourCycle cycle)
{
    // Every real hour is visited, so an hour a clock change repeats or skips is handled as the
    // calendar has it; zones half an hour off keep their marks on their own whole hours.
    std::vector<std::pair<Date, LocalDateTime>> hours;
    for (Date hour = calendar.startOfHour(first); !(last < hour); hour = hour + Seconds(3600)) {
        const auto local = calendar.local(hour);
        // The walk starts at the beginning of the first sample's hour, which can lie before the
        // sample itself: from 10:20 the hour 10:00 is dropped and 11:00 is the first kept.
        if (!(hour < first) && local.minute == 0)
            hours.emplace_back(hour, local);
    }
    std::vector<std::pair<double, std::string>> marks;
    // The finest step that leaves at most four marks wins. For the hours 8 to 19 step 1 gives
    // twelve marks, step 2 gives six, and step 3 gives 9, 12, 15 and 18. Every step divides 24, so
    // the marks fall on the same hours each day.
    for (const int step : { 1, 2, 3, 4, 6, 12, 24 }) {
        marks.clear();
        for (const auto& [hour, local] : hours)
            if (local.hour % step == 0)
                marks.emplace_back(unixSeconds(hour), ClockText::hour(local, cycle));
        if (marks.size() <= 4)
            break;
    }
    return marks;
}

std::optional<std::size_t> inspectedIndex(std::size_t count, double inspection)
{
    if (count == 0)
        return std::nullopt;
    // With 12 samples 3.5 gives 4, 20 gives 11 and -2 gives 0. A NaN has to be replaced first,
    // since clamping would let it through; clamping before the conversion keeps negative numbers
    // away from the unsigned type.
    const double rounded = std::isfinite(inspection) ? std::round(inspection) : 0;
    return std::size_t(std::clamp(rounded, 0.0, double(count - 1)));
}

std::optional<std::size_t> nearestIndex(const std::vector<WeatherSample>& trend, Date date)
{
    std::optional<std::size_t> best;
    double bestDistance = INFINITY;
    for (std::size_t i = 0; i < trend.size(); ++i) {
        const double distance = std::abs(unixSeconds(trend[i].date) - unixSeconds(date));
        // The strict comparison keeps the first of two equal distances: 10:30 between 10:00 and
        // 11:00 stays with 10:00.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::string readout(
    const WeatherSample& sample, Metric metric, TemperatureUnit unit, const QLocale& locale, const QTimeZone& zone)
{
    const auto v = value(sample, metric, unit);
    // A missing value and one that is not finite read differently, and neither reaches the number
    // formatting.
    const std::string text = !v ? std::string("No reading")
        : std::isfinite(*v)     ? WeatherFormatting::wholeNumber(*v) + unitSymbol(metric, unit) + " forecast"
                                : std::string("\u2014");
    return WeatherFormatting::hourLabel(sample.date, locale, zone) + " \u00b7 " + text;
}

std::string emptyText(Metric metric)
{
    return std::string("No hourly ") + (metric == Metric::rain ? "rain probability" : "temperature")
        + " forecast available";
}

std::string accessibleName(Metric metric, TemperatureUnit unit)
{
    return std::string("Hourly ") + (metric == Metric::rain ? "rain" : "temperature") + " forecast in "
        + unitSymbol(metric, unit) + ". Gaps indicate missing readings.";
}

ChartContent chart(const std::vector<WeatherSample>& trend, Metric metric, TemperatureUnit unit,
    std::optional<std::size_t> inspected, const Calendar& calendar, ClockText::HourCycle cycle)
{
    ChartContent content;
    content.xAxis = ChartAxis::time;
    const auto plotted = points(trend, metric, unit);
    const auto domain = yDomain(metric, plotted);
    content.yDomain = domain;
    content.yTicks = axisMarks(domain, unitSymbol(metric, unit));
    content.yTickLines = true;
    content.grid = { Tone::secondary, 0.16 };
    ChartSeries dots;
    dots.name = "Marked";
    dots.mark = ChartMark::point;
    dots.symbolRadius = symbolRadiusForSize(dots.symbol, 18);
    for (const auto& point : plotted) {
        // The newest series tells whether the segment goes on. This works only while the lines are
        // the sole series in the list, so the dots and the rule are added after the loop.
        if (content.series.empty() || content.series.back().name != "Segment " + std::to_string(point.segment)) {
            ChartSeries line;
            line.name = "Segment " + std::to_string(point.segment);
            line.lineWidth = 1.8;
            line.join = Qt::MiterJoin;
            content.series.push_back(std::move(line));
        }
        content.series.back().points.push_back({ .x = unixSeconds(point.date), .y = point.value });
        // Each point is offered to assistive technology under its line's segment, with its time
        // and value named as the axes are.
        content.markElements.push_back({ "Segment " + std::to_string(point.segment),
            fmt::format("Time {}, {} {}", ClockText::dateAndTime(calendar.local(point.date), cycle),
                unitSymbol(metric, unit), WeatherFormatting::wholeNumber(point.value)),
            { .x = unixSeconds(point.date), .y = point.value } });
        const bool first = &point == &plotted.front();
        // An inspected hour without a value has no point and so gets no dot, while its rule is
        // still drawn below. The index must lie within trend.
        if (first || (inspected && point.date == trend[*inspected].date))
            dots.points.push_back({ .x = unixSeconds(point.date), .y = point.value });
    }
    content.series.push_back(std::move(dots));
    if (inspected) {
        ChartSeries rule;
        rule.name = "Inspected hour";
        rule.mark = ChartMark::rule;
        rule.colorKey = "secondary";
        rule.opacity = 0.4;
        rule.dashPattern = { 2, 3 };
        rule.lineWidth = 1;
        rule.points.push_back({ .x = unixSeconds(trend[*inspected].date), .y = kChartGap });
        content.series.push_back(std::move(rule));
    }
    // The time axis spans all samples, also those without a value, so a gap at either end stays
    // visible. The first and last are the earliest and latest only because the list is sorted.
    if (!trend.empty()) {
        content.xDomain = std::pair(unixSeconds(trend.front().date), unixSeconds(trend.back().date));
        content.xTicks = hourMarks(trend.front().date, trend.back().date, calendar, cycle);
        content.xTickLines = false;
    }
    return content;
}

} // namespace tallyvane::TrendChartContent
