/*
 * Turns a WeatherForecastChart into drawable content: temperature, rain, wind and UV lanes stacked
 * on one vertical scale from 0 to 100 over a shared time axis. content() gathers it all, asking
 * the smaller functions for ticks, arrows, the observation dot and the times worth a note, and
 * adding the background series before those of the lanes. Marks are recorded twice, once in a
 * series or note to be drawn and once through ChartMarkTexts to be read aloud, so a change to one
 * needs the other. The legend and the readout line are made separately from the same chart.
 */
#include "Tallyvane/Weather/Page/ForecastLanesContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "MeterCore/NumberText.h"
#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Weather/Page/ChartMarkTexts.h"
#include "Tallyvane/Weather/Page/PageText.h"
#include "Tallyvane/Weather/SolarMemo.h"

namespace tallyvane::ForecastLanesContent {

namespace {

using Chart = WeatherForecastChart;

double seconds(Date date)
{
    return unixSeconds(date);
}

// Sets just the three things every series here needs; opacity, widths, dashes and symbols keep
// their defaults until the caller changes them. Lane lines pass a run's id as the name.
ChartSeries series(std::string name, ChartMark mark, std::string colorKey)
{
    ChartSeries s;
    s.name = std::move(name);
    s.mark = mark;
    s.colorKey = std::move(colorKey);
    return s;
}

// A series in the secondary text tone at `opacity`, resolved when the chart is painted.
ChartSeries secondarySeries(std::string name, ChartMark mark, double opacity)
{
    ChartSeries s = series(std::move(name), mark, "secondary");
    s.opacity = opacity;
    return s;
}

// A ChartPoint takes x, the upper y, the base and then the far x, so the arguments change places:
// rectangle(0, 3600, 20, 35) becomes { 0, 35, 20, 3600 }.
ChartPoint rectangle(double x0, double x1, double y0, double y1)
{
    return ChartPoint { x0, y1, y0, x1 };
}

} // namespace

// Picks the fill for one UV value. The limits are tested in rising order and each belongs to the
// band above it: 2.9 is still in the first coloured band, 3 is in the second. Below 0.5 the series
// keeps the secondary colour key and no fixed colour; the other bands have a fixed colour and an
// empty key.
ChartSeries uvBand(double uv)
{
    if (uv < 0.5)
        return secondarySeries("UV", ChartMark::bar, 0.15);
    ChartSeries band = series("UV", ChartMark::bar, "");
    if (uv < 3)
        band.fixedColor = QColor::fromRgbF(0.49f, 0.77f, 0.49f);
    else if (uv < 6)
        band.fixedColor = QColor::fromRgbF(0.91f, 0.76f, 0.23f);
    else if (uv < 8)
        band.fixedColor = QColor::fromRgbF(0.94f, 0.54f, 0.18f);
    else if (uv < 11)
        band.fixedColor = QColor::fromRgbF(0.85f, 0.29f, 0.29f);
    else
        band.fixedColor = QColor::fromRgbF(0.56f, 0.23f, 0.85f); // 11 and above, and NaN
    return band;
}

// Each pair is a position on the 0 to 100 scale and the label to show there, so a label may name a
// value unlike its position. The two zero labels sit 1 above the lower edge of their lanes, where
// the separators run. The wind label converts the top of the scale to the unit the context shows.
std::vector<std::pair<double, std::string>> yTicks(const Chart& chart)
{
    const auto [low, high] = chart.temperatureDomain();
    const auto& c = chart.context;
    // The lane's two ends and its middle: the domain itself, not round values, so the labels say
    // where the lane begins and ends.
    return {
        { Chart::tempLane.first, c.temperatureText(low) },
        { (Chart::tempLane.first + Chart::tempLane.second) / 2, c.temperatureText((low + high) / 2) },
        { Chart::tempLane.second, c.temperatureText(high) },
        { Chart::rainLane.second, "Rain 100%" },
        { Chart::rainLane.first + 1, "0%" },
        { Chart::windLane.second,
            fmt::format("Wind {} {}", PageText::whole(c.windSpeed(chart.windScaleTop())), c.windUnitLabel()) },
        { Chart::windLane.first + 1, "0" },
        { 2, "UV" },
    };
}

// The label and value pairs for one point, in reading order. A missing optional value shows as a
// dash, so the list has the same seven labels for every point.
std::vector<std::pair<std::string, std::string>> readoutPairs(const Chart& chart, const CombinedPoint& p)
{
    const auto& c = chart.context;
    std::string rain = p.rainChance ? PageText::whole(*p.rainChance) + "%" : "\u2014";
    // The amount is added whether or not there is a chance: 1.2 mm without a chance reads "— · 1.2
    // mm".
    if (p.rainMm)
        rain += fmt::format(" \u00b7 {:.1f} mm", *p.rainMm);
    std::string wind = c.windText(p.windKph);
    if (p.gustKph)
        wind += " \u00b7 gust " + c.windText(p.gustKph);
    return {
        { "Temp",
            c.temperatureText(p.temperature) + " (" + c.temperatureText(p.low) + "\u2013" + c.temperatureText(p.high)
                + ")" },
        { "Feels", p.apparentTemperature ? c.temperatureText(*p.apparentTemperature) : "\u2014" },
        { "Rain", rain },
        { "Wind", wind },
        { "UV", p.clearSkyUV ? PageText::whole(*p.clearSkyUV) : "\u2014" },
        { "Cloud", p.cloudPercent ? PageText::whole(*p.cloudPercent) + "%" : "\u2014" },
        { "Sources", fmt::format("{}", p.contributors) },
    };
}

std::string readoutLine(const Chart& chart)
{
    const auto point = chart.selectedPoint();
    // With nothing selected the line is a single space, not an empty string.
    if (!point)
        return " ";
    std::string line = chart.context.dayTimeLabel(point->time);
    for (const auto& [label, value] : readoutPairs(chart, *point))
        line += "   " + label + " " + value;
    return line;
}

// The entries follow the lanes from temperature down to UV. The observation has an entry only when
// the chart holds one.
std::vector<LegendItem> legend(const Chart& chart)
{
    std::vector<LegendItem> items {
        { "Temperature", "orange", {}, 1, 0 },
        { "Source range", "orange", {}, 0.3, 0 },
        { "Feels like", "yellow", {}, 1, 0 },
    };
    if (chart.observation)
        items.push_back({ "Observed", "orange", {}, 1, 7 });
    items.push_back({ "Rain chance", "blue", {}, 1, 0 });
    items.push_back({ "Wind", "teal", {}, 1, 0 });
    items.push_back({ "Gust", "teal", {}, 1, 5 });
    // The whole UV strip is represented by one colour, that of the band from 8 up to 11.
    items.push_back({ "UV", "", uvBand(9).fixedColor, 1, 0 });
    return items;
}

// Half a rain bar's width in seconds. Up to 120 points a bar is 2880 s wide, or 48 minutes of its
// hour; beyond that it is 3240 s, or 54 minutes, leaving a narrower gap. xTicks and arrowIndices
// change over at the same 120 points.
double rainBarHalfWidth(std::size_t points)
{
    return points <= 120 ? 1440 : 1620;
}

// Finds the time marks by walking the domain hour by hour. Up to 120 points they fall on local
// hours 0, 6, 12 and 18; beyond that on midnight alone.
std::vector<std::pair<double, std::string>> xTicks(const Chart& chart)
{
    const bool daily = chart.points.size() > 120;
    const int stride = daily ? 24 : 6;
    const auto& c = chart.context;
    const auto [start, end] = chart.timeDomain();
    std::vector<std::pair<double, std::string>> ticks;
    // Every real hour is visited, so a local hour a clock change repeats or skips is handled as
    // the calendar has it; zones half an hour off keep their marks on their own whole hours.
    Date hour = c.calendar.startOfHour(start);
    // The start of the hour may lie before the domain: from 10:20 it is 10:00, so the walk begins
    // at 11:00.
    if (hour < start)
        hour = hour + Seconds(3600);
    // Written so that a mark exactly at the end of the domain is included.
    for (; !(end < hour); hour = hour + Seconds(3600)) {
        const auto local = c.calendar.local(hour);
        if (local.minute != 0 || local.hour % stride != 0)
            continue;
        // Midnight carries the weekday and day of the month, which shows where a new day begins;
        // the other marks carry the time.
        ticks.emplace_back(seconds(hour),
            daily || local.hour == 0 ? fmt::format("{} {}", c.weekday(hour), local.day) : c.shortTime(hour));
    }
    return ticks;
}

// Takes every third point, or every twelfth beyond 120 points, so that the arrows stay apart. A
// point without a direction is passed over and no neighbour takes its place: if index 3 has none,
// the arrows stand at 0, 6, 9 and so on.
std::vector<std::size_t> arrowIndices(const Chart& chart)
{
    const std::size_t stride = chart.points.size() > 120 ? 12 : 3;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < chart.points.size(); i += stride)
        if (chart.points[i].windDirection)
            indices.push_back(i);
    return indices;
}

// The time of the last point with a gust, searched from the back, when the data stops well before
// the chart does.
std::optional<Date> gustEnd(const Chart& chart)
{
    const auto last = std::find_if(
        chart.points.rbegin(), chart.points.rend(), [](const CombinedPoint& p) { return p.gustKph.has_value(); });
    // The last gust must be more than three hours before the end: in a 48-hour domain one at hour
    // 44 is reported, one at hour 45 is not. A chart with no gusts, or no points, gives nothing.
    if (last == chart.points.rend() || !(last->time < chart.timeDomain().second - Seconds(10800)))
        return std::nullopt;
    return last->time;
}

// The time of the first point with fewer than three contributors. Later points may have three
// again; only the first drop counts.
std::optional<Date> fewerSources(const Chart& chart)
{
    const auto first = std::find_if(
        chart.points.begin(), chart.points.end(), [](const CombinedPoint& p) { return p.contributors < 3; });
    // When the chart already begins with fewer sources there is no change to point at, so nothing
    // is returned.
    if (first == chart.points.end() || !(first->time > chart.timeDomain().first))
        return std::nullopt;
    return first->time;
}

std::optional<std::pair<Date, double>> observationDot(const Chart& chart)
{
    if (!chart.observation)
        return std::nullopt;
    const auto [start, end] = chart.timeDomain();
    // An observation older than the chart is moved to its left edge: with a start of 10:00, one
    // made at 9:40 is placed at 10:00. One later than the end is left out below.
    const Date at = std::max(start, chart.observation->observedAt);
    if (at > end)
        return std::nullopt;
    return std::pair(
        at, Chart::lanePosition(chart.observation->temperatureC, chart.temperatureDomain(), Chart::tempLane));
}

ChartContent content(const Chart& chart, SolarMemo& memo)
{
    ChartContent content;
    const auto [start, end] = chart.timeDomain();
    const auto temperatures = chart.temperatureDomain();
    // The rain lane holds two scales: its top means 100 % for the chance line but rainScaleTop()
    // for the bars. Wind and gusts share one range, so their heights can be compared.
    const Chart::Range rainChance { 0, 100 };
    const Chart::Range rainAmount { 0, chart.rainScaleTop() };
    const Chart::Range wind { 0, chart.windScaleTop() };
    const auto temp = [&](double v) { return Chart::lanePosition(v, temperatures, Chart::tempLane); };
    const auto& c = chart.context;
    // Values that only place a mark in its lane read as their position on the 0 to 100 scale.
    ChartMarkTexts marks(content, c);
    // About one element per point in each of the lanes' nine kinds of per-point mark.
    content.markElements.reserve(chart.points.size() * 9);
    content.xDomain = { seconds(start), seconds(end) };
    content.yDomain = { 0, 100 };
    content.yTicks = yTicks(chart);
    content.xTicks = xTicks(chart);
    content.xTickLines = true;
    // The value marks are labels alone: the lanes draw their own separators.
    content.yTickLines = false;

    // Background: nights, lane separators, the end of gust data and the fewer-sources rule.
    auto nights = secondarySeries("Night", ChartMark::bar, 0.08);
    for (const auto& [from, to] : c.nightSpans(start, end, memo)) {
        // Nights cover the full height, behind all the lanes.
        nights.points.push_back(rectangle(seconds(from), seconds(to), 0, 100));
        marks.add("Night", nights.points.back(),
            { { "Night start", marks.time(seconds(from)) }, { "Night end", marks.time(seconds(to)) }, { "Bottom", "0" },
                { "Top", "100" } });
    }
    content.series.push_back(std::move(nights));
    // Each separator has a height but no x of its own, both ends being kChartGap. The spoken
    // elements below need an extent, so they get the domain's start and end.
    auto separators = secondarySeries("Lane", ChartMark::rule, 0.25);
    separators.lineWidth = 0.5;
    separators.points
        = { { kChartGap, Chart::rainLane.first, 0, kChartGap }, { kChartGap, Chart::windLane.first, 0, kChartGap } };
    content.series.push_back(std::move(separators));
    for (double lane : { Chart::rainLane.first, Chart::windLane.first })
        marks.add("Lane separator", { seconds(start), lane, lane, seconds(end) }, { { "Lane", marks.position(lane) } });
    if (const auto gusts = gustEnd(chart)) {
        content.notes.push_back(
            { seconds(*gusts), Chart::windLane.second, "gusts end", "", ChartNote::Placement::trailing });
        marks.add("gusts end", { seconds(*gusts), Chart::windLane.second, Chart::windLane.second },
            { { "Gust end", marks.time(seconds(*gusts)) }, { "Lane", marks.position(Chart::windLane.second) } });
    }
    // The opposite of a lane separator: this rule has an x and no height, and its spoken element
    // spans 100 down to 0. The note stands just under the top, at 98.
    if (const auto fewer = fewerSources(chart)) {
        auto rule = secondarySeries("Fewer sources", ChartMark::rule, 0.5);
        rule.lineWidth = 1;
        rule.dashPattern = { 2, 3 };
        rule.points = { { seconds(*fewer), kChartGap, 0, kChartGap } };
        content.series.push_back(std::move(rule));
        content.notes.push_back({ seconds(*fewer), 98, "fewer sources", "", ChartNote::Placement::trailing });
        marks.add("fewer sources", { seconds(*fewer), 100, 0 }, { { "Fewer sources", marks.time(seconds(*fewer)) } });
    }

    // Temperature lane.
    for (const auto& run : chart.bandRuns()) {
        // Each run becomes a series of its own, here and in the lines below, so that nothing is
        // drawn across the gap between two runs.
        auto band = series(run.id, ChartMark::area, "orange");
        band.fillOpacity = 0.16;
        band.outlined = false;
        for (const auto& [time, value] : run.points) {
            // The run supplies the hours; the low and the high both come from the chart's point
            // with exactly the same time. An hour without such a point is skipped.
            const auto point = std::find_if(
                chart.points.begin(), chart.points.end(), [&](const CombinedPoint& p) { return p.time == time; });
            if (point == chart.points.end())
                continue;
            // The high is the area's upper edge and the low its base; swapping them would turn the
            // band over.
            band.points.push_back({ seconds(time), temp(point->high), temp(point->low), kChartGap });
            marks.add("Source range", band.points.back(),
                { { "Time", marks.time(seconds(time)) }, { "Low", c.temperatureText(point->low) },
                    { "High", c.temperatureText(point->high) } });
        }
        content.series.push_back(std::move(band));
    }
    for (const auto& run : chart.feelsRuns()) {
        auto feels = series(run.id, ChartMark::line, "yellow");
        feels.lineWidth = 1.3;
        feels.dashPattern = { 4, 3 };
        for (const auto& [time, value] : run.points) {
            feels.points.push_back({ seconds(time), temp(value), 0, kChartGap });
            // The spoken element repeats the height as its base, so it marks a spot on the line
            // and not a column down to 0. The other lines and dots do the same.
            marks.add("Feels like", { seconds(time), temp(value), temp(value) },
                { { "Time", marks.time(seconds(time)) }, { "Feels like", c.temperatureText(value) } });
        }
        content.series.push_back(std::move(feels));
    }
    for (const auto& run : chart.temperatureRuns()) {
        auto line = series(run.id, ChartMark::line, "orange");
        line.lineWidth = 2.6;
        line.join = Qt::RoundJoin;
        for (const auto& [time, value] : run.points) {
            line.points.push_back({ seconds(time), temp(value), 0, kChartGap });
            marks.add("Temperature", { seconds(time), temp(value), temp(value) },
                { { "Time", marks.time(seconds(time)) }, { "Temperature", c.temperatureText(value) } });
        }
        content.series.push_back(std::move(line));
    }
    if (const auto dot = observationDot(chart)) {
        auto observed = series("Observed", ChartMark::point, "orange");
        observed.symbolRadius = symbolRadiusForSize(observed.symbol, 55);
        observed.points = { { seconds(dot->first), dot->second, 0, kChartGap } };
        // The text gives the observed temperature itself, while the dot has only its position in
        // the lane.
        marks.add("Observed", { seconds(dot->first), dot->second, dot->second },
            { { "Observed", marks.time(seconds(dot->first)) },
                { "Observed temperature", c.temperatureText(chart.observation->temperatureC) } });
        content.series.push_back(std::move(observed));
    }
    // The extremes need at least one point, because minmax_element returns the end of an empty
    // range, which must not be read.
    if (!chart.points.empty()) {
        // With 14, 18, 18, 14 this yields the first 14 and the second 18; the search below then
        // goes back to the first 18.
        const auto [coldest, warmest] = std::minmax_element(chart.points.begin(), chart.points.end(),
            [](const CombinedPoint& a, const CombinedPoint& b) { return a.temperature < b.temperature; });
        // minmax_element gives the last of equal maxima; the first warmest hour is wanted.
        const auto first = std::find_if(chart.points.begin(), chart.points.end(),
            [&](const CombinedPoint& p) { return p.temperature == warmest->temperature; });
        const auto extremeLabel = [&](const CombinedPoint& p, ChartNote::Placement placement) {
            ChartNote label { seconds(p.time), temp(p.temperature), chart.context.temperatureText(p.temperature),
                "orange", placement, QFont::DemiBold };
            label.style = TextStyle::caption;
            return label;
        };
        content.notes.push_back(extremeLabel(*first, ChartNote::Placement::above));
        // If all temperatures are equal, both labels belong to the first point; one above and one
        // below keeps them from covering each other.
        content.notes.push_back(extremeLabel(*coldest, ChartNote::Placement::below));
        const auto extremeMark
            = [&](const CombinedPoint& p, std::string label, std::string_view at, std::string_view value) {
                  const double y = temp(p.temperature);
                  marks.add(std::move(label), { seconds(p.time), y, y },
                      { { at, marks.time(seconds(p.time)) }, { value, c.temperatureText(p.temperature) } });
              };
        extremeMark(*first, "Warmest hour", "High", "High value");
        extremeMark(*coldest, "Coldest hour", "Low", "Low value");
    }

    // Rain lane.
    const double half = rainBarHalfWidth(chart.points.size());
    auto amounts = series("Rain amount", ChartMark::bar, "blue");
    amounts.opacity = 0.45;
    for (const auto& p : chart.points) {
        // Written as "not greater than 0" so that NaN is dropped along with zero; a test for "0 or
        // less" would let it through.
        if (!p.rainMm || !(*p.rainMm > 0))
            continue;
        // The bar is centred on the point's time: at 12:00 with a half width of 1440 s it runs
        // from 11:36 to 12:24.
        const double from = seconds(p.time) - half, to = seconds(p.time) + half;
        amounts.points.push_back(
            rectangle(from, to, Chart::rainLane.first, Chart::lanePosition(*p.rainMm, rainAmount, Chart::rainLane)));
        marks.add("Rain amount", amounts.points.back(),
            { { "Start", marks.time(from) }, { "End", marks.time(to) },
                { "Base", marks.position(Chart::rainLane.first) },
                { "Amount", NumberText::significant(*p.rainMm, 6) + " mm" } });
    }
    content.series.push_back(std::move(amounts));
    for (const auto& run : chart.rainChanceRuns()) {
        auto line = series(run.id, ChartMark::line, "blue");
        line.lineWidth = 1.8;
        for (const auto& [time, value] : run.points) {
            const double y = Chart::lanePosition(value, rainChance, Chart::rainLane);
            line.points.push_back({ seconds(time), y, 0, kChartGap });
            marks.add("Rain chance", { seconds(time), y, y },
                { { "Time", marks.time(seconds(time)) }, { "Rain chance", PageText::whole(value, "%") } });
        }
        content.series.push_back(std::move(line));
    }

    // Wind lane.
    for (const auto& run : chart.windRuns()) {
        auto line = series(run.id, ChartMark::line, "teal");
        line.lineWidth = 2;
        for (const auto& [time, value] : run.points) {
            const double y = Chart::lanePosition(value, wind, Chart::windLane);
            line.points.push_back({ seconds(time), y, 0, kChartGap });
            marks.add("Wind", { seconds(time), y, y },
                { { "Time", marks.time(seconds(time)) }, { "Wind", c.windText(value) } });
        }
        content.series.push_back(std::move(line));
    }
    auto gusts = series("Gust", ChartMark::point, "teal");
    gusts.opacity = 0.75;
    gusts.symbolRadius = symbolRadiusForSize(gusts.symbol, 14);
    for (const auto& p : chart.points) {
        if (!p.gustKph)
            continue;
        // Placed with the same range as the wind line, so a dot above the line is a gust stronger
        // than the wind.
        const double y = Chart::lanePosition(*p.gustKph, wind, Chart::windLane);
        gusts.points.push_back({ seconds(p.time), y, 0, kChartGap });
        marks.add("Gust", { seconds(p.time), y, y },
            { { "Time", marks.time(seconds(p.time)) }, { "Gust", c.windText(p.gustKph) } });
    }
    content.series.push_back(std::move(gusts));
    for (std::size_t index : arrowIndices(chart)) {
        const auto& p = chart.points[index];
        // arrowIndices returns only points that have a direction, so reading it is valid; this
        // test removes NaN and infinities, which would give no angle.
        if (!std::isfinite(*p.windDirection))
            continue;
        // An upward arrow turned to where the wind blows towards: its source direction plus 180°.
        // Centred on its place in the gap over the UV strip, which it must not reach into.
        ChartNote arrow { seconds(p.time), Chart::windLane.first - 3, "\u2191", "", ChartNote::Placement::centred,
            QFont::Bold };
        // A wind from 270° gives 450, which wraps to 90: the arrow points east.
        arrow.rotation = std::fmod(*p.windDirection + 180, 360);
        // The arrow's height is fixed; its turn is what it tells, so it reads as the bearing.
        marks.add("Wind direction", { arrow.x, arrow.y, arrow.y },
            { { "Time", marks.time(seconds(p.time)) },
                { "Direction", fmt::format("from {}\u00b0", PageText::whole(*p.windDirection)) } });
        content.notes.push_back(std::move(arrow));
    }

    // UV strip: one series per colour band, so each keeps its own fill.
    std::vector<ChartSeries> uv;
    for (const auto& p : chart.points) {
        if (!p.clearSkyUV)
            continue;
        ChartSeries kind = uvBand(*p.clearSkyUV);
        // Bands are kept in the order they first appear. The colour key is compared too, since the
        // faintest band is told by its key and has no fixed colour.
        auto band = std::find_if(uv.begin(), uv.end(), [&](const ChartSeries& s) {
            return s.fixedColor == kind.fixedColor && s.colorKey == kind.colorKey;
        });
        if (band == uv.end()) {
            uv.push_back(std::move(kind));
            // Adding to the vector may move its elements, so the iterator is taken anew before it
            // is used.
            band = std::prev(uv.end());
        }
        // Half an hour to each side makes a full hour, so neighbouring hours touch: 12:00 covers
        // 11:30 to 12:30.
        const double from = seconds(p.time) - 1800, to = seconds(p.time) + 1800;
        band->points.push_back(rectangle(from, to, Chart::uvLane.first, Chart::uvLane.second));
        marks.add("UV " + PageText::whole(*p.clearSkyUV), band->points.back(),
            { { "Start", marks.time(from) }, { "End", marks.time(to) },
                { "UV low", marks.position(Chart::uvLane.first) },
                { "UV high", marks.position(Chart::uvLane.second) } });
    }
    // Moved out only now, when every point has found its band.
    for (auto& band : uv)
        content.series.push_back(std::move(band));

    // The selected hour is picked by clicking or dragging and kept; the chart draws its rule, last
    // and at 0.6, and the page reads it out in the line under the plot.
    content.readoutChoice = ChartReadoutChoice::pressed;
    content.readoutRuleName = "Selected";
    // The chart is captured by copy because this function is kept in the content and called after
    // content() has returned. Each call sets the selection on a further copy, so one readout
    // leaves no trace in the next.
    content.readout = [chart](double x) -> std::optional<ChartReadout> {
        Chart selected = chart;
        selected.selection = dateFromUnixSeconds(x);
        // The same selectedPoint() that readoutLine uses, so for the same selection the rule and
        // the line under the plot agree on the hour.
        const auto point = selected.selectedPoint();
        if (!point)
            return std::nullopt;
        // Returns the point's own time, not the x asked for, so the rule stands on an hour that
        // has data.
        return ChartReadout { seconds(point->time), selected.context.dayTimeLabel(point->time), 0.6 };
    };
    return content;
}

} // namespace tallyvane::ForecastLanesContent
