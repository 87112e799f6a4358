/*
 * Turns the visible forecast hours into chart contents: one temperature chart with band and lines,
 * and one chart per lane described by the table in `lanes`. Both builders work alike: number the
 * runs, walk the points once in order, append each value to the series of its run, and add a
 * matching text element for assistive technology. A field that is absent is skipped, and the run
 * numbers then split the line around it. The inspection rule goes in last, after the data series.
 */
#include "Tallyvane/Weather/Analysis/AnalysisLanes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/NumberText.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Weather/WeatherFormatting.h"
#include "WeatherCore/WeatherFigures.h"

namespace tallyvane::AnalysisLanes {

namespace {

double chartTime(Date date)
{
    return unixSeconds(date);
}

// Sets up only the time axis and the label. The y domain stays unset here, and `laneChart` fills
// it in once it has seen a value.
ChartContent timeChart(std::pair<Date, Date> domain, std::string yLabel)
{
    ChartContent content;
    content.xAxis = ChartAxis::time;
    content.xDomain = std::pair(chartTime(domain.first), chartTime(domain.second));
    content.yAxisLabel = std::move(yLabel);
    return content;
}

// Appends a point to the series of its run, opening a new series when the run changes.
void addToRun(std::vector<ChartSeries>& series, const ChartSeries& pattern, std::int64_t run, ChartPoint point,
    std::optional<std::int64_t>& currentRun)
{
    // An empty `currentRun` opens the first series, so `series.back()` below is valid on every
    // call. Only the latest run is remembered, so points must arrive in order: going back to an
    // earlier run number would open another series rather than resume the old one.
    if (!currentRun || *currentRun != run) {
        series.push_back(pattern);
        // The run number keeps the names apart, so the pattern "Run" yields "Run 0", "Run 1" and
        // so on.
        series.back().name += " " + std::to_string(run);
        currentRun = run;
    }
    series.back().points.push_back(point);
}

// What a mark's time reads as to assistive technology.
std::string markTime(double x, const Calendar& calendar, ClockText::HourCycle cycle)
{
    const auto local = calendar.local(dateFromUnixSeconds(x));
    return ClockText::monthDay(local) + ", " + ClockText::hourMinute(local, cycle);
}

void addInspectionElement(
    ChartContent& content, std::optional<Date> inspect, const Calendar& calendar, ClockText::HourCycle cycle)
{
    if (!inspect)
        return;
    const double x = chartTime(*inspect);
    // The inspection time has no value of its own, so its y is the gap marker, as in
    // `inspectionRule`.
    content.markElements.push_back({ "Inspection", "Inspection " + markTime(x, calendar, cycle), { x, kChartGap } });
}

} // namespace

ChartSeries series(std::string name, ChartMark mark, std::string colorKey, QColor fixedColor)
{
    ChartSeries made;
    made.name = std::move(name);
    made.mark = mark;
    made.colorKey = std::move(colorKey);
    made.fixedColor = fixedColor;
    return made;
}

ChartSeries inspectionRule(Date inspect)
{
    auto rule = series("Inspection", ChartMark::rule, "secondary");
    rule.points.push_back({ .x = chartTime(inspect), .y = kChartGap });
    rule.lineWidth = 1;
    return rule;
}

std::array<Lane, kLaneCount> lanes(const WeatherSettings& settings)
{
    const std::string windLabel(WeatherFigures::windUnitLabel(settings.windSpeedUnit));
    // Converting a speed of 1 gives a factor that `laneValue` can multiply by. This holds because
    // speed units differ by a ratio alone; temperature has an offset as well and so cannot be
    // handled this way.
    const double windScale = WeatherFigures::windSpeedIn(1, settings.windSpeedUnit);
    const std::string temperatureLabel(AnalysisPoints::temperatureUnitLabel(settings.temperatureUnit));
    // The trailing values of a row are scale, temperature, includesZero and joined, in the order
    // `Lane` declares them, so a new member must go at the end or every row shifts. Humidity is
    // stored as a fraction and scaled by 100, so 0.65 plots as 65. Wind direction is not joined
    // because 359 and 1 degrees are neighbours, and a line between them would sweep the whole
    // chart. Pressure leaves zero out because readings near 1000 hPa would otherwise flatten
    // against the top.
    return { {
        { "Precipitation amount", &CombinedPoint::rainMm, "mm in next hour", "blue", {} },
        { "Precipitation probability", &CombinedPoint::rainChance, "% in next hour", "blue", {} },
        { "Wind", &CombinedPoint::windKph, windLabel, "teal", {}, windScale },
        { "Wind gusts", &CombinedPoint::gustKph, windLabel, "teal", {}, windScale },
        { "Wind direction", &CombinedPoint::windDirection, "degrees from north", "teal", {}, 1, false, true, false },
        { "Humidity", &CombinedPoint::humidity, "%", "purple", {}, 100 },
        { "Pressure", &CombinedPoint::pressureHpa, "hPa", "", QColor(0x58, 0x56, 0xD6), 1, false, false },
        { "Dew point", &CombinedPoint::dewPointC, temperatureLabel, "orange", {}, 1, true },
        { "Cloud cover", &CombinedPoint::cloudPercent, "%", "", QColor(0x8E, 0x8E, 0x93) },
        { "Clear-sky UV", &CombinedPoint::clearSkyUV, "index", "yellow", {} },
    } };
}

std::optional<double> laneValue(const Lane& lane, const CombinedPoint& point, TemperatureUnit unit)
{
    const auto& value = point.*lane.field;
    if (!value)
        return std::nullopt;
    // A temperature lane ignores `scale`, since Fahrenheit needs an offset too: 10 °C becomes 50
    // °F, which no single factor gives for all values.
    return lane.temperature ? AnalysisPoints::displayTemperature(*value, unit) : lane.scale * *value;
}

ChartContent temperatureChart(const std::vector<CombinedPoint>& visible, std::pair<Date, Date> domain,
    std::optional<Date> inspect, TemperatureUnit unit, const Calendar& calendar, ClockText::HourCycle cycle)
{
    auto content = timeChart(domain, std::string(AnalysisPoints::temperatureUnitLabel(unit)));
    // Temperature, high and low exist on every point, so their runs break only at time gaps. Feels
    // like is optional and needs its own numbering, which also breaks after a point without it.
    const auto runs = AnalysisPoints::runs(visible);
    const auto feelsRuns = AnalysisPoints::runs(visible, &CombinedPoint::apparentTemperature);
    std::vector<ChartSeries> ranges, temperatures, feels;
    std::optional<std::int64_t> rangeRun, temperatureRun, feelsRun;
    auto range = series("Range", ChartMark::area, "blue");
    range.outlined = false;
    range.fillOpacity = 0.1;
    const auto line = series("Temperature", ChartMark::line, "blue");
    auto dashed = series("Feels like", ChartMark::line, "orange");
    dashed.dashPattern = { 4, 3 };
    dashed.lineWidth = 1;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const auto& p = visible[i];
        const double x = chartTime(p.time);
        // The band reaches from the low (`y0`) to the high (`y`) in the display unit. It shares
        // its run numbers with the temperature line, so both break at the same hours.
        addToRun(ranges, range, runs[i],
            { .x = x,
                .y = AnalysisPoints::displayTemperature(p.high, unit),
                .y0 = AnalysisPoints::displayTemperature(p.low, unit) },
            rangeRun);
        addToRun(temperatures, line, runs[i], { .x = x, .y = AnalysisPoints::displayTemperature(p.temperature, unit) },
            temperatureRun);
        // With three hourly points and the middle one lacking the field, `feelsRuns` is 0, 0, 1.
        // The middle point is skipped here, and the outer two land in separate series with no line
        // across the hole.
        if (p.apparentTemperature)
            addToRun(feels, dashed, feelsRuns[i],
                { .x = x, .y = AnalysisPoints::displayTemperature(*p.apparentTemperature, unit) }, feelsRun);
        const std::string time = "Time " + markTime(x, calendar, cycle);
        const auto degrees = [&](double celsius) { return WeatherFormatting::temperature(celsius, unit); };
        // The elements copy the point just appended, so they must follow the `addToRun` calls
        // above. For feels like, `feels.back()` is only known to exist under the same condition
        // that guarded its append.
        content.markElements.push_back(
            { "Range", time + ", Source low " + degrees(p.low) + ", Source high " + degrees(p.high),
                ranges.back().points.back() });
        content.markElements.push_back(
            { "Temperature", time + ", Temperature " + degrees(p.temperature), temperatures.back().points.back() });
        if (p.apparentTemperature)
            content.markElements.push_back(
                { "Feels like", time + ", Feels like " + degrees(*p.apparentTemperature), feels.back().points.back() });
    }
    // Grouping puts all bands first, then the temperature lines, then the dashed ones, whatever
    // the number of runs.
    for (auto* group : { &ranges, &temperatures, &feels })
        content.series.insert(content.series.end(), group->begin(), group->end());
    if (inspect)
        content.series.push_back(inspectionRule(*inspect));
    addInspectionElement(content, inspect, calendar, cycle);
    return content;
}

ChartContent laneChart(const Lane& lane, const std::vector<CombinedPoint>& visible, std::pair<Date, Date> domain,
    std::optional<Date> inspect, TemperatureUnit unit, const Calendar& calendar, ClockText::HourCycle cycle)
{
    auto content = timeChart(domain, lane.unitLabel);
    // Runs are numbered over all visible points, including those without the field, so they must
    // be indexed by `i` and not by the position in `marks`.
    const auto runs = AnalysisPoints::runs(visible, lane.field);
    auto marks = series(lane.title, ChartMark::point, lane.colorKey, lane.color);
    marks.symbolRadius = symbolRadiusForSize(marks.symbol, 10);
    const auto line = series("Run", ChartMark::line, lane.colorKey, lane.color);
    std::vector<ChartSeries> lines;
    std::optional<std::int64_t> lineRun;
    // Inverted start values: the first value replaces both, and if no point has the field `low`
    // stays above `high`, which the check after the loop uses to leave the y domain unset.
    double low = INFINITY, high = -INFINITY;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const auto value = laneValue(lane, visible[i], unit);
        if (!value)
            continue;
        const ChartPoint point { .x = chartTime(visible[i].time), .y = *value };
        marks.points.push_back(point);
        content.markElements.push_back({ std::string(lane.title),
            fmt::format("Time {}, {} {}", markTime(point.x, calendar, cycle), lane.unitLabel,
                NumberText::significant(*value, 4)),
            { point.x, point.y, point.y } });
        // The point mark is added in either case, so an unjoined lane still shows each value, and
        // so does a run of a single point.
        if (lane.joined)
            addToRun(lines, line, runs[i], point, lineRun);
        low = std::min(low, *value);
        high = std::max(high, *value);
    }
    content.series = std::move(lines);
    content.series.push_back(std::move(marks));
    // A lane that includes zero widens the range to reach it from either side: 3 to 8 becomes 0 to
    // 8, and dew points of -4 to -1 become -4 to 0. Pressure passes its own extremes, such as 1008
    // to 1021.
    if (low <= high)
        content.yDomain = ChartScale::automaticRange(lane.includesZero ? std::min(low, 0.0) : low,
            lane.includesZero ? std::max(high, 0.0) : high, lane.includesZero);
    if (inspect)
        content.series.push_back(inspectionRule(*inspect));
    addInspectionElement(content, inspect, calendar, cycle);
    return content;
}

std::string laneAccessibleName(const Lane& lane)
{
    return std::string(lane.title) + " forecast; missing values are not zero";
}

std::string readout(
    const CombinedPoint& point, const WeatherSettings& settings, const Calendar& calendar, ClockText::HourCycle cycle)
{
    // Humidity is a fraction here too, scaled to a percentage only when present so that an absent
    // reading still shows the dash.
    const auto humidity = point.humidity ? std::optional(*point.humidity * 100) : std::nullopt;
    return ClockText::dateAndTime(calendar.local(point.time), cycle) + " \u00b7 "
        + WeatherFormatting::temperature(point.temperature, settings.temperatureUnit) + " \u00b7 Rain "
        + AnalysisPoints::measureText(point.rainMm, 1, " mm") + " \u00b7 Wind "
        + (point.windKph ? WeatherFormatting::windSpeed(*point.windKph, settings.windSpeedUnit)
                         : AnalysisPoints::measureText(std::nullopt, 0, ""))
        + " \u00b7 Humidity " + AnalysisPoints::measureText(humidity, 0, "%");
}

} // namespace tallyvane::AnalysisLanes
