#include "Tallyvane/Models/Page/ModelCycleChart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Plots/AllowanceLines.h"

namespace tallyvane {

namespace {

constexpr double kCycleHourSeconds = 3600;

QColor secondaryColor(double opacity)
{
    return withOpacity(systemColor(SystemColor::secondaryLabel), opacity);
}

// The points of one style as step lines, a new line after every gap so no line bridges two
// segments.
std::vector<ChartPoint> steppedLine(const std::vector<ModelCycleChart::Point>& points, bool current)
{
    std::vector<AllowanceLinePoint> placed;
    for (const auto& point : points)
        if (point.current == current)
            placed.push_back({ point.hours, point.used, point.series });
    return AllowanceLines::stepped(placed);
}

ChartSeries ruleSeries(std::string name, ChartPoint at, QColor color, bool dashed)
{
    ChartSeries series;
    series.name = std::move(name);
    series.mark = ChartMark::rule;
    series.fixedColor = color;
    series.points = { at };
    series.lineWidth = 1;
    series.dashed = dashed;
    return series;
}

} // namespace

ModelCycleChart::ModelCycleChart(ModelInsights insightsValue, ModelTimeFormat formatValue)
    : insights(std::move(insightsValue))
    , format(std::move(formatValue))
    , color(MeterChartStyle::providerColor(insights.kind.rawValue))
{
}

void ModelCycleChart::appendCyclePoints(const AllowanceCycleSummary& cycle, bool current, std::vector<Point>& out) const
{
    const std::string reset = secondsText(cycle.reset);
    int segment = 0;
    const AllowanceSample* previous = nullptr;
    for (const auto& sample : cycle.samples) {
        if (previous && unixSeconds(sample.time) - unixSeconds(previous->time) > maximumGap)
            ++segment;
        previous = &sample;
        const double hours = (unixSeconds(sample.time) - unixSeconds(cycle.start)) / kCycleHourSeconds;
        if (!(hours >= 0 && hours <= kHours))
            continue;
        out.push_back({ reset + "-" + std::to_string(segment), hours, sample.used, current });
    }
}

std::vector<ModelCycleChart::Point> ModelCycleChart::points() const
{
    std::vector<Point> result;
    const auto& past = insights.past;
    const std::size_t first = past.size() > kPastCycles ? past.size() - kPastCycles : 0;
    std::size_t samples = insights.current ? insights.current->samples.size() : 0;
    for (std::size_t i = first; i < past.size(); ++i)
        samples += past[i].samples.size();
    result.reserve(samples);
    for (std::size_t i = first; i < past.size(); ++i)
        appendCyclePoints(past[i], false, result);
    if (insights.current)
        appendCyclePoints(*insights.current, true, result);
    return result;
}

std::optional<double> ModelCycleChart::nowHours() const
{
    if (!insights.current)
        return std::nullopt;
    return (unixSeconds(insights.now) - unixSeconds(insights.current->start)) / kCycleHourSeconds;
}

bool ModelCycleChart::showsStartBand(const std::vector<Point>& all) const
{
    std::optional<double> first;
    for (const auto& point : all)
        if (point.current)
            first = std::min(first.value_or(point.hours), point.hours);
    return first && *first > 6 && insights.past.empty();
}

std::string ModelCycleChart::nowLabel() const
{
    return "Now · " + (insights.weekly ? ModelTexts::percentText(insights.weekly->used) : std::string());
}

double ModelCycleChart::clampedHour(double hours)
{
    return std::clamp(hours, 0.0, kHours);
}

ChartContent ModelCycleChart::content() const
{
    const auto all = points();
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.xDomain = { 0, kHours };
    content.yDomain = { 0, 100 };
    content.yTicks = std::vector<std::pair<double, std::string>> {};
    for (int mark = 0; mark <= 100; mark += 25)
        content.yTicks->emplace_back(mark, fmt::format("{}%", mark));
    content.xTicks = std::vector<std::pair<double, std::string>> {};
    for (int hour = 0; hour <= int(kHours); hour += 24) {
        std::string label;
        if (insights.current && hour < int(kHours)) {
            const Date day = insights.current->start + Seconds(hour * kCycleHourSeconds);
            label = format.abbreviatedWeekday(day) + " " + format.dayOfMonth(day);
        }
        content.xTicks->emplace_back(hour, std::move(label));
    }

    if (showsStartBand(all)) {
        double first = kHours;
        for (const auto& point : all)
            if (point.current)
                first = std::min(first, point.hours);
        ChartSeries band;
        band.name = "No readings yet";
        band.mark = ChartMark::rectangle;
        band.fixedColor = secondaryColor(0.08);
        band.points = { { 0, 100, 0, first } };
        content.series.push_back(std::move(band));
        content.notes.push_back({ first / 2, 50, "No readings yet", {}, ChartNote::Placement::trailing, false });
    }
    auto cap = ruleSeries("Cap", { kChartGap, 100 }, withOpacity(systemColor(SystemColor::orange), 0.7), true);
    content.series.push_back(std::move(cap));
    content.series.push_back(
        AllowanceLines::line("Previous cycles", steppedLine(all, false), secondaryColor(0.45), 1.2));

    const auto x0 = nowHours();
    if (insights.projection && x0) {
        const auto lowest = insights.projection->lowestAtReset();
        const auto highest = insights.projection->highestAtReset();
        if (lowest && highest) {
            const double used = insights.projection->used;
            ChartSeries wedge;
            wedge.name = "Projection";
            wedge.mark = ChartMark::area;
            wedge.fixedColor = withOpacity(color, 0.16);
            wedge.lineWidth = 0;
            wedge.points = { { *x0, used, used }, { kHours, std::min(*highest, 100.0), std::min(*lowest, 100.0) } };
            content.series.push_back(std::move(wedge));
            auto line = AllowanceLines::line("projection",
                { { *x0, used }, { kHours, std::min((*lowest + *highest) * 0.5, 100.0) } }, withOpacity(color, 0.8),
                1.2);
            line.dashed = true;
            content.series.push_back(std::move(line));
        }
    }
    content.series.push_back(AllowanceLines::line("This cycle", steppedLine(all, true), color, 3));
    if (x0) {
        content.series.push_back(ruleSeries("Now", { *x0, kChartGap }, withOpacity(color, 0.6), true));
        content.notes.push_back({ *x0, 100, nowLabel(), {}, ChartNote::Placement::trailing, true });
    }
    if (hover)
        content.series.push_back(ruleSeries("Selected", { *hover, kChartGap }, secondaryColor(0.5), false));
    // The read-out is the row under the chart, not the chart's own box.
    content.readout = [](double) { return std::optional<ChartReadout>(); };
    return content;
}

std::optional<ModelCycleChart::Readout> ModelCycleChart::readout() const
{
    if (!hover || !insights.current)
        return std::nullopt;
    const double h = *hover;
    const Point* nearest = nullptr;
    std::optional<double> lowest;
    std::optional<double> highest;
    const auto all = points();
    for (const auto& point : all) {
        const double distance = std::abs(point.hours - h);
        if (!(distance < 3))
            continue;
        if (point.current) {
            if (!nearest || distance < std::abs(nearest->hours - h))
                nearest = &point;
        } else {
            lowest = std::min(lowest.value_or(point.used), point.used);
            highest = std::max(highest.value_or(point.used), point.used);
        }
    }
    Readout readout;
    readout.time = format.weekdayDateTime(insights.current->start + Seconds(h * kCycleHourSeconds));
    readout.thisCycle
        = nearest ? "This cycle " + ModelTexts::percentText(nearest->used) : std::string("This cycle: no reading");
    if (lowest && highest)
        readout.previous = "Previous cycles " + ModelTexts::wholeNumberText(std::trunc(*lowest)) + "–"
            + ModelTexts::percentText(*highest);
    return readout;
}

std::vector<LegendSwatch> ModelCycleChart::legend() const
{
    std::vector<LegendSwatch> swatches { { color, "This cycle" } };
    const auto pastCount = insights.past.size();
    if (pastCount == 1)
        swatches.push_back({ secondaryColor(0.5), "Your previous cycle" });
    else if (pastCount > 1)
        swatches.push_back(
            { secondaryColor(0.5), "Your previous " + std::to_string(std::min(pastCount, kPastCycles)) + " cycles" });
    if (const auto projection = ModelInsightTexts::projectionText(insights))
        swatches.push_back({ withOpacity(color, 0.3), "Projected at reset: " + *projection });
    swatches.push_back({ systemColor(SystemColor::orange), "Cap" });
    return swatches;
}

} // namespace tallyvane
