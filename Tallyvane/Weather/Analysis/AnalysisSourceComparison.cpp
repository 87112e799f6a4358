/*
 * Builds the chart, the inspection times and the read-out that set the sources' forecasts side by
 * side. `currentSourceForecasts` filters the list first, and its order then matters: a source's
 * place picks its symbol in `content` and its glyph in `legendText`, so both need the same list.
 * Values for the chart and the read-out go through `converted`, which puts source points and
 * blended points in the same display unit. An absent value is left out of the chart and shown as a
 * dash in the read-out.
 */
#include "Tallyvane/Weather/Analysis/AnalysisSourceComparison.h"

#include <algorithm>
#include <cmath>

#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Weather/Analysis/AnalysisLanes.h"
#include "Tallyvane/Weather/Analysis/AnalysisPoints.h"
#include "WeatherCore/WeatherFigures.h"
#include "WeatherCore/WeatherSource.h"

namespace tallyvane::AnalysisSourceComparison {

namespace {

// Each current source's mark, by its place among them; the legend names the same shapes.
constexpr ChartSymbol kSourceSymbols[] { ChartSymbol::circle, ChartSymbol::diamond, ChartSymbol::triangle,
    ChartSymbol::square };

// Half an hour either way, limit included, so between two hourly points the inspection time is
// always in reach of one.
constexpr double kReadoutReachSeconds = 1'800;
// The desktop's pink, which the chart palette does not name.
const QColor kOpenMeteoPink(0xFF, 0x2D, 0x55);

// Both point types pass their fields through here, which keeps a source and the blend comparable.
// Rain and chance are returned as stored, absent or not. Temperature is a plain number, so that
// metric always has a value. The switch has no default, which lets a compiler warn when a new
// metric is not handled.
std::optional<double> converted(Metric metric, double temperature, std::optional<double> windKph,
    std::optional<double> rainMm, std::optional<double> rainChance, const WeatherSettings& settings)
{
    switch (metric) {
    case Metric::wind:
        if (!windKph)
            return std::nullopt;
        return WeatherFigures::windSpeedIn(*windKph, settings.windSpeedUnit);
    case Metric::rain:
        return rainMm;
    case Metric::chance:
        return rainChance;
    case Metric::temperature:
        break;
    }
    return AnalysisPoints::displayTemperature(temperature, settings.temperatureUnit);
}

bool within(Date time, std::pair<Date, Date> domain)
{
    // Both ends count, unlike the half-open range of `AnalysisPoints::visible`. A domain from
    // `AnalysisPoints::timeDomain` can end exactly on the last point's time, and excluding the end
    // would drop that point.
    return time >= domain.first && time <= domain.second;
}

// A drawn point as assistive technology reads it: the value with its unit, then its time with seconds.
void addMark(ChartContent& chart, ChartSeries& marks, Date time, double value, const ChartInput& input)
{
    // The same point goes into the series and the mark element, so what is read out sits exactly
    // where the mark is drawn. `y0` equals `y` because a mark has no vertical extent.
    const ChartPoint at { .x = unixSeconds(time), .y = value, .y0 = value };
    marks.points.push_back(at);
    const auto local = input.calendar.local(time);
    chart.markElements.push_back({ marks.name,
        AnalysisPoints::measureText(value, 1, " " + comparisonUnit(input.metric, input.settings)) + " \u00b7 "
            + ClockText::dateAndTimeWithSeconds(local, input.cycle),
        at });
}

} // namespace

Metric metric(std::string_view stored)
{
    if (stored == "wind")
        return Metric::wind;
    if (stored == "rain")
        return Metric::rain;
    if (stored == "chance")
        return Metric::chance;
    return Metric::temperature;
}

// The inverse of `metric`: each value written here reads back as the same metric, so the two must
// change together.
std::string_view storedValue(Metric metric)
{
    switch (metric) {
    case Metric::wind:
        return "wind";
    case Metric::rain:
        return "rain";
    case Metric::chance:
        return "chance";
    case Metric::temperature:
        break;
    }
    return "temperature";
}

std::string comparisonUnit(Metric metric, const WeatherSettings& settings)
{
    switch (metric) {
    case Metric::wind:
        return settings.windSpeedUnit == WindSpeedUnit::milesPerHour ? "mph" : "km/h";
    case Metric::rain:
        return "mm in next hour";
    case Metric::chance:
        return "% in next hour";
    case Metric::temperature:
        break;
    }
    return std::string(AnalysisPoints::temperatureUnitLabel(settings.temperatureUnit));
}

std::optional<double> comparisonValue(Metric metric, const ForecastPoint& point, const WeatherSettings& settings)
{
    return converted(metric, point.temperature, point.windKph, point.rainMm, point.rainChance, settings);
}

std::optional<double> combinedComparisonValue(
    Metric metric, const CombinedPoint& point, const WeatherSettings& settings)
{
    return converted(metric, point.temperature, point.windKph, point.rainMm, point.rainChance, settings);
}

std::vector<SourceForecast> currentSourceForecasts(const std::vector<SourceForecast>& forecasts, Date now)
{
    std::vector<SourceForecast> kept;
    for (const auto& forecast : forecasts)
        if (forecast.isCurrent(now))
            kept.push_back(forecast);
    return kept;
}

std::vector<Date> times(const std::vector<SourceForecast>& current, std::pair<Date, Date> domain)
{
    std::vector<Date> list;
    for (const auto& forecast : current)
        for (const auto& point : forecast.points)
            if (within(point.time, domain))
                list.push_back(point.time);
    // `std::unique` removes only neighbouring duplicates, so the sort has to come first. Two
    // sources that both have a point at 12:00 then contribute that time once.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

std::vector<ReadoutRow> readout(
    const std::vector<SourceForecast>& current, Date inspect, Metric metric, const WeatherSettings& settings)
{
    std::vector<ReadoutRow> rows;
    const std::string suffix = " " + comparisonUnit(metric, settings);
    for (const auto& forecast : current) {
        const ForecastPoint* nearest = nullptr;
        double distance = INFINITY;
        for (const auto& point : forecast.points) {
            const double d = std::abs(unixSeconds(point.time) - unixSeconds(inspect));
            // The nearest point is chosen by time alone, before its value is looked at. If it
            // lacks the metric the row shows a dash, even when another point within reach has a
            // value. On a tie the first in stored order stays: with points at 12:00 and 13:00 and
            // inspection at 12:30, that is 12:00 when stored in ascending order.
            if (d < distance) {
                nearest = &point;
                distance = d;
            }
        }
        // A forecast without points leaves `nearest` null. The test short-circuits, and the value
        // below is computed only when `reached` holds, so the null pointer is never dereferenced.
        const bool reached = nearest && distance <= kReadoutReachSeconds;
        rows.push_back({ std::string(displayName(forecast.source)),
            AnalysisPoints::measureText(
                reached ? comparisonValue(metric, *nearest, settings) : std::nullopt, 1, suffix) });
    }
    return rows;
}

std::string sourceColorKey(WeatherSource source)
{
    switch (source) {
    case WeatherSource::metNorway:
        return "blue";
    case WeatherSource::brightSky:
        return "green";
    case WeatherSource::nws:
        return "teal";
    case WeatherSource::gdps:
        return "yellow";
    case WeatherSource::gfs:
        return "red";
    case WeatherSource::apple:
        return "orange";
    case WeatherSource::weatherAPI:
        return "purple";
    case WeatherSource::pirateWeather:
        return "claude";
    case WeatherSource::visualCrossing:
        return "codex";
    case WeatherSource::openMeteo:
        // Leaves the switch to return the empty key, which `content` takes as the signal to pass
        // the fixed pink instead of a palette colour.
        break;
    }
    return {};
}

QColor sourceColor(WeatherSource source)
{
    const auto* named = MeterChartStyle::byKey(sourceColorKey(source));
    // Any key the palette does not know ends up pink, so a new source needs a key that
    // `MeterChartStyle::byKey` can find.
    return named ? named->resolve() : kOpenMeteoPink;
}

std::string legendText(std::size_t index, WeatherSource source)
{
    // These glyphs must stay in the order of `kSourceSymbols`: circle, diamond, triangle, square.
    // The assertion compares only the number of entries, so a swapped pair would compile and
    // mislabel the sources. Past four the shapes repeat, and index 4 is a circle again, told apart
    // by its colour and name.
    static constexpr const char* kGlyphs[] { "\u25cf", "\u25c6", "\u25b2", "\u25a0" };
    static_assert(std::size(kGlyphs) == std::size(kSourceSymbols));
    return std::string(kGlyphs[index % std::size(kGlyphs)]) + " " + std::string(displayName(source));
}

// Each source gets one point series, even if nothing of it falls in the domain; the combined
// crosses and the inspection rule follow. No lines are drawn and no y domain is set.
ChartContent content(const ChartInput& input)
{
    ChartContent chart;
    chart.xAxis = ChartAxis::time;
    chart.xDomain = std::pair(unixSeconds(input.domain.first), unixSeconds(input.domain.second));
    chart.yAxisLabel = comparisonUnit(input.metric, input.settings);
    std::size_t index = 0;
    for (const auto& forecast : input.current) {
        const auto key = sourceColorKey(forecast.source);
        auto marks = AnalysisLanes::series(
            std::string(displayName(forecast.source)), ChartMark::point, key, key.empty() ? kOpenMeteoPink : QColor());
        // The index advances for every forecast, including one that draws no points, so the
        // symbols stay in step with the positions given to `legendText`.
        marks.symbol = kSourceSymbols[index++ % std::size(kSourceSymbols)];
        std::vector<std::pair<Date, double>> drawn;
        for (const auto& point : forecast.points) {
            const auto v = comparisonValue(input.metric, point, input.settings);
            // Drops absent values, NaN and infinities, and points outside the time axis, before
            // anything is drawn or offered to assistive technology.
            if (v && std::isfinite(*v) && within(point.time, input.domain))
                drawn.emplace_back(point.time, *v);
        }
        // Marks and their elements are added in time order, whatever order the source stored its
        // points in. A stable sort keeps points with equal times in their stored order.
        std::ranges::stable_sort(drawn, {}, &std::pair<Date, double>::first);
        for (const auto& [time, v] : drawn)
            addMark(chart, marks, time, v, input);
        chart.series.push_back(std::move(marks));
    }
    if (input.includeCombined) {
        auto crosses
            = AnalysisLanes::series("Combined forecast", ChartMark::point, "", TextStyles::color(Tone::primary));
        crosses.symbol = ChartSymbol::cross;
        // The radius is worked out for the cross itself, so it has to follow the choice of symbol.
        crosses.symbolRadius = symbolRadiusForSize(crosses.symbol, 30);
        for (const auto& point : input.visible)
            if (const auto v = combinedComparisonValue(input.metric, point, input.settings))
                addMark(chart, crosses, point.time, *v, input);
        chart.series.push_back(std::move(crosses));
    }
    // The rule is added as a series only. Unlike the lane charts, this one gets no mark element
    // for the inspection time.
    if (input.inspect)
        chart.series.push_back(AnalysisLanes::inspectionRule(*input.inspect));
    return chart;
}

std::string chartAccessibleName(const std::string& unit)
{
    return "Individual source forecasts in " + unit
        + "; each source has its own symbol. Points retain the original forecast cadence.";
}

} // namespace tallyvane::AnalysisSourceComparison
