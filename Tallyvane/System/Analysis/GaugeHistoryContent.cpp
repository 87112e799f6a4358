/*
 * Turns archive buckets into plotted points, and those into chart content, read-outs and labels,
 * with no state of its own. points picks the buckets inside window, scales each key's averages and
 * numbers its unbroken runs; chart later reads those run names to break lines at gaps.
 * inspectionTimes and readout work on the same points, so a time offered for inspection matches
 * its readings by exact equality.
 */
#include "Tallyvane/System/Analysis/GaugeHistoryContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "MeterCore/Text.h"
#include "SystemCore/MetricKeys.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Charts/MeterChartStyle.h"

namespace tallyvane::GaugeHistoryContent {

namespace {

// Seconds between bucket starts that a line may span before it breaks, unless long buckets raise
// the limit; storage keys get the longer one.
constexpr double kRunGap = 120;
constexpr double kStorageRunGap = 360;
constexpr double kPlainSymbolSize = 7;
constexpr double kInteractiveSymbolSize = 9;

bool isStorageKey(const std::string& key)
{
    return std::string_view(key).starts_with(MetricKeys::storageFamily);
}

// The chart palette's key of a colour, so the series follow light and dark at every paint.
std::string paletteKey(const std::string& metricKey)
{
    const NamedColor& color = MeterChartStyle::seriesColor(metricKey);
    // Colours are compared by name and the first match wins; a series colour outside this list is
    // drawn blue.
    for (const char* key : { "blue", "purple", "teal", "green", "orange", "red", "yellow" })
        if (const NamedColor* named = MeterChartStyle::byKey(key); named && named->name() == color.name())
            return key;
    return "blue";
}

} // namespace

std::pair<Date, Date> window(const GaugeHistorySpec& spec, Date now, const Calendar& calendar)
{
    Date start;
    // An explicit start overrides the day count. One day means since the start of today in the
    // calendar, whereas 7 days reaches back 7 times daySeconds from now.
    if (spec.from)
        start = *spec.from;
    else if (spec.days == 1)
        start = calendar.startOfDay(now);
    else
        start = now - Seconds(double(spec.days) * GaugeArchive::daySeconds);
    return { start, spec.to.value_or(now) };
}

std::vector<GaugePlot> points(
    const GaugeHistorySpec& spec, const GaugeArchive& archive, Date now, const Calendar& calendar)
{
    const auto [start, end] = window(spec, now, calendar);
    std::vector<const GaugeBucket*> kept;
    // Half-open, so a bucket starting exactly at the end is left out and adjoining windows don't
    // share one. The pointers refer into the archive and are used only during this call.
    for (const GaugeBucket& bucket : archive.buckets)
        if (bucket.start >= start && bucket.start < end)
            kept.push_back(&bucket);
    std::vector<GaugePlot> result;
    for (const auto& [key, label] : spec.keys) {
        const double floorGap = isStorageKey(key) ? kStorageRunGap : kRunGap;
        const GaugeBucket* previous = nullptr;
        int run = 0;
        for (const GaugeBucket* bucket : kept) {
            const auto average = bucket->average(key);
            if (!average)
                continue;
            // previous is the last bucket holding this key, so buckets without it widen the gap.
            // For a non-storage key, the limit after a 60-second bucket is max(120, 90) = 120
            // seconds; after a 3600-second one it is 5400.
            if (previous) {
                const double gap = (bucket->start - previous->start).count();
                if (gap > std::max(floorGap, 1.5 * double(previous->seconds)))
                    ++run;
            }
            // The key leads the run name because chart matches points to keys by that prefix.
            result.push_back(GaugePlot { key + Text::shortestDecimal(unixSeconds(bucket->start)), bucket->start,
                *average / spec.scale, label, key + std::to_string(run) });
            previous = bucket;
        }
    }
    return result;
}

bool includesZero(const GaugeHistorySpec& spec)
{
    if (spec.unit == "dBm")
        return false;
    // One storage key is enough to let the axis start away from zero.
    return std::none_of(
        spec.keys.begin(), spec.keys.end(), [](const auto& series) { return isStorageKey(series.key); });
}

std::vector<Date> inspectionTimes(const std::vector<GaugePlot>& points)
{
    std::vector<Date> times;
    times.reserve(points.size());
    for (const GaugePlot& point : points)
        times.push_back(point.time);
    // Keys measured in one bucket repeat its start, and points run key by key, so sorting must
    // come before unique, which drops only neighbours.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

std::vector<GaugePlot> readout(const std::vector<GaugePlot>& points, Date inspection)
{
    std::vector<GaugePlot> rows;
    for (const GaugePlot& point : points)
        if (point.time == inspection)
            rows.push_back(point);
    return rows;
}

std::string valueText(double value, const std::string& unit)
{
    return fmt::format("{:.1f} {}", value, unit);
}

std::string chartLabel(const GaugeHistorySpec& spec)
{
    return spec.title + " in " + spec.unit + ". Gaps mean no retained measurement.";
}

ChartContent chart(const GaugeHistorySpec& spec, const std::vector<GaugePlot>& points, std::optional<Date> inspection,
    const AnalysisTexts::TimeStyle& style)
{
    // The plain chart takes the standard colours in series order; the interactive one the
    // palette colour of each key.
    static constexpr const char* kPlainColors[] = { "blue", "purple", "teal", "green" };
    static constexpr ChartSymbol kSymbols[]
        = { ChartSymbol::circle, ChartSymbol::diamond, ChartSymbol::triangle, ChartSymbol::square };
    ChartContent content;
    content.xAxis = ChartAxis::time;
    content.yAxisLabel = spec.unit;
    // Whole numbers and magnitudes from 100 drop the decimal: 42.0 gives 42, 42.5 stays, 123.4
    // gives 123.
    content.valueText = [](double value) {
        const double magnitude = std::fabs(value);
        return magnitude >= 100 || magnitude == std::round(magnitude) ? fmt::format("{:.0f}", value)
                                                                      : fmt::format("{:.1f}", value);
    };
    // Inverted start values: with no finite point, low stays above high and the domain is left
    // unset.
    double low = INFINITY, high = -INFINITY;
    for (std::size_t index = 0; index < spec.keys.size(); ++index) {
        const auto& [key, label] = spec.keys[index];
        ChartSeries line;
        line.name = label;
        line.mark = ChartMark::line;
        line.colorKey = spec.interactive ? paletteKey(key) : kPlainColors[index % 4];
        ChartSeries symbols = line;
        symbols.name.clear();
        symbols.mark = ChartMark::point;
        symbols.symbol = spec.interactive ? kSymbols[index % 4] : ChartSymbol::circle;
        symbols.symbolRadius
            = symbolRadiusForSize(symbols.symbol, spec.interactive ? kInteractiveSymbolSize : kPlainSymbolSize);
        const std::string* run = nullptr;
        for (const GaugePlot& point : points) {
            // The run prefix is checked as well, since two keys may carry the same label.
            if (point.series != label || !std::string_view(point.run).starts_with(key))
                continue;
            const double x = unixSeconds(point.time);
            // The gap entry sits at the new run's first x, ahead of its point, so no line joins
            // the two runs; the symbols need none.
            if (run && *run != point.run)
                line.points.push_back(ChartPoint { x, kChartGap });
            run = &point.run;
            line.points.push_back(ChartPoint { x, point.value });
            symbols.points.push_back(ChartPoint { x, point.value });
            if (spec.interactive)
                content.markElements.push_back({ label,
                    valueText(point.value, spec.unit) + " \u00b7 " + AnalysisTexts::dateTime(point.time, style),
                    { .x = x, .y = point.value, .y0 = point.value } });
            if (std::isfinite(point.value)) {
                low = std::min(low, point.value);
                high = std::max(high, point.value);
            }
        }
        content.series.push_back(std::move(line));
        content.series.push_back(std::move(symbols));
    }
    if (low <= high)
        content.yDomain = ChartScale::automaticRange(low, high, includesZero(spec));
    if (inspection) {
        ChartSeries rule;
        rule.name = "Inspection";
        rule.mark = ChartMark::rule;
        rule.colorKey = "secondaryLabel";
        rule.lineWidth = 1;
        // The rule needs only an x, and its time may fall between readings.
        rule.points.push_back(ChartPoint { unixSeconds(*inspection), kChartGap });
        content.series.push_back(std::move(rule));
    }
    return content;
}

} // namespace tallyvane::GaugeHistoryContent
