/*
 * Turns one provider's insights into a chart of allowance used over the hours since a cycle's
 * start, so that past cycles and the current one lie on top of each other. Nearly everything runs
 * through forEachPlaced, which converts samples to hours, drops those outside the week and numbers
 * the unbroken stretches; lines, marks, start band and read-out thus agree on which readings
 * count. content assembles the plot, readout the texts for the hovered hour and legend the entries
 * below. The view sets hover between calls, and each call derives its result afresh from the
 * stored insights.
 */
#include "Tallyvane/Models/Page/ModelCycleChart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/PlottedValues.h"
#include "Tallyvane/Models/Plots/AllowanceLines.h"
#include "Tallyvane/Models/Plots/StepLine.h"

namespace tallyvane {

namespace {

constexpr double kCycleHourSeconds = 3600;

QColor secondaryColor(double opacity)
{
    return withOpacity(systemColor(SystemColor::secondaryLabel), opacity);
}

// Calls `visit(hours, used, segment)` for each sample of `cycle` within the chart's week, in order;
// a new segment begins after every gap between samples longer than `maximumGap`.
template <typename Visit> void forEachPlaced(const AllowanceCycleSummary& cycle, double maximumGap, Visit&& visit)
{
    // With a maximumGap of 7200 seconds, samples at hours 1, 2 and 5 get segments 0, 0 and 1: the
    // first step is 3600 seconds, the second 10'800.
    int segment = 0;
    const AllowanceSample* previous = nullptr;
    for (const auto& sample : cycle.samples) {
        if (previous && unixSeconds(sample.time) - unixSeconds(previous->time) > maximumGap)
            ++segment;
        // Set before the range check, so gaps are measured between neighbouring samples even where
        // one of them lies outside the week and isn't visited.
        previous = &sample;
        const double hours = (unixSeconds(sample.time) - unixSeconds(cycle.start)) / kCycleHourSeconds;
        // Written as a negation so that an hour that is not a number is skipped as well.
        if (!(hours >= 0 && hours <= ModelCycleChart::kHours))
            continue;
        visit(hours, sample.used, segment);
    }
}

// The cycles' samples as one step line, a new run (a gap) at every cycle and segment change.
std::vector<ChartPoint> cycleStepLine(std::span<const AllowanceCycleSummary> cycles, double maximumGap)
{
    // An upper bound for the reservation, since samples outside the week are counted here but not
    // drawn.
    std::size_t samples = 0;
    for (const auto& cycle : cycles)
        samples += cycle.samples.size();
    StepLine line;
    line.reserve(samples);
    // A run is identified by reset and segment together. Segments restart at 0 in each cycle, so
    // the number alone would join the end of one cycle to the start of the next.
    std::optional<std::pair<Date, int>> previousRun;
    for (const auto& cycle : cycles) {
        forEachPlaced(cycle, maximumGap, [&](double hours, double used, int segment) {
            const std::pair<Date, int> run { cycle.reset, segment };
            // The last argument tells whether the point continues the run before it; for the very
            // first point previousRun is empty, so it begins a new one.
            line.add(hours, used, previousRun == run);
            previousRun = run;
        });
    }
    return line.take();
}

// The first hour of the current cycle with a reading.
std::optional<double> firstReadingHour(const std::optional<AllowanceCycleSummary>& current, double maximumGap)
{
    // Stays empty without a current cycle, and also when none of its samples falls within the
    // week.
    std::optional<double> first;
    if (current)
        forEachPlaced(
            *current, maximumGap, [&](double hours, double, int) { first = std::min(first.value_or(hours), hours); });
    return first;
}

std::string hoursText(double hours)
{
    return fmt::format("{:.1f}", hours);
}

// The one point sets the direction: callers put kChartGap in the coordinate the rule doesn't fix,
// so { x, gap } stands upright at x and { gap, 100 } lies level at 100.
ChartSeries ruleSeries(std::string name, ChartPoint at, QColor color, std::vector<double> dashPattern)
{
    ChartSeries series;
    series.name = std::move(name);
    series.mark = ChartMark::rule;
    series.fixedColor = color;
    series.points = { at };
    series.lineWidth = 1;
    series.dashPattern = std::move(dashPattern);
    return series;
}

} // namespace

// The colour is looked up from the insights member, because the parameter has already been moved
// from.
ModelCycleChart::ModelCycleChart(ModelInsights insightsValue, ModelTimeFormat formatValue)
    : insights(std::move(insightsValue))
    , format(std::move(formatValue))
    , color(MeterChartStyle::providerColor(insights.kind.rawValue))
{
}

void ModelCycleChart::appendCyclePoints(const AllowanceCycleSummary& cycle, bool current, std::vector<Point>& out) const
{
    // The series key joins the reset in seconds with the segment, so every unbroken stretch of
    // every cycle becomes a series of its own. The point ids are new on each call and can't be
    // used to match points between two calls.
    const std::string reset = secondsText(cycle.reset);
    forEachPlaced(cycle, maximumGap, [&](double hours, double used, int segment) {
        out.push_back({ QUuid::createUuid(), reset + "-" + std::to_string(segment), hours, used, current });
    });
}

// A view into insights.past, not a copy: it must not be kept beyond a change to the insights. With
// more than kPastCycles entries it covers the last ones, and lines, marks and read-out all use
// this same selection.
std::span<const AllowanceCycleSummary> ModelCycleChart::drawnPast() const
{
    const std::span<const AllowanceCycleSummary> past(insights.past);
    return past.size() > kPastCycles ? past.last(kPastCycles) : past;
}

std::vector<ModelCycleChart::Point> ModelCycleChart::points() const
{
    std::vector<Point> result;
    for (const auto& cycle : drawnPast())
        appendCyclePoints(cycle, false, result);
    // The current cycle comes after the past ones, flagged true so its points can be told apart.
    if (insights.current)
        appendCyclePoints(*insights.current, true, result);
    return result;
}

// Hours from the current cycle's start to the insights' own time: 30 hours after the start gives
// 30. Empty without a current cycle, in which case content draws neither the now rule nor a
// projection.
std::optional<double> ModelCycleChart::nowHours() const
{
    if (!insights.current)
        return std::nullopt;
    return (unixSeconds(insights.now) - unixSeconds(insights.current->start)) / kCycleHourSeconds;
}

bool ModelCycleChart::showsStartBand() const
{
    const auto first = firstReadingHour(insights.current, maximumGap);
    // The band needs a late first reading and no past cycles at all. A first reading at exactly 6
    // hours doesn't show it, one at 6.5 does.
    return first && *first > 6 && insights.past.empty();
}

std::string ModelCycleChart::nowLabel() const
{
    return "Now · " + (insights.weekly ? ModelTexts::percentText(insights.weekly->used) : std::string());
}

void ModelCycleChart::addReadingMarks(ChartContent& content) const
{
    struct Reading {
        std::size_t cycle;
        double hours;
        double used;
    };
    struct Marks {
        std::vector<std::pair<std::string, std::string>> cycles; // the line's name, the cycle's range
        std::vector<Reading> readings;
    };
    // Both callbacks below outlive this call inside the content, so they share ownership of the
    // collected data and don't refer back to the chart, which may be changed or gone by then.
    auto marks = std::make_shared<Marks>();
    const auto add = [&](const char* line, const AllowanceCycleSummary& cycle) {
        // Taken before the entry is appended, so it is that entry's index; each reading stores it
        // instead of repeating the name and range.
        const std::size_t index = marks->cycles.size();
        marks->cycles.emplace_back(line, ModelTexts::cycleRangeText(cycle, format));
        forEachPlaced(cycle, maximumGap, [&](double hours, double used, int) {
            marks->readings.push_back({ index, hours, used });
        });
    };
    for (const auto& cycle : drawnPast())
        add("Previous cycle", cycle);
    if (insights.current)
        add("This cycle", *insights.current);
    // The callbacks index readings without a check, so callers must stay below this count.
    content.markSource.count = marks->readings.size();
    content.markSource.at = [marks](std::size_t index) {
        const Reading& reading = marks->readings[index];
        // Low and high are both the reading's value, which makes the mark a point without height.
        return ChartPoint { reading.hours, reading.used, reading.used };
    };
    content.markSource.element = [marks](std::size_t index) {
        const Reading& reading = marks->readings[index];
        const auto& [line, range] = marks->cycles[reading.cycle];
        return ChartMarkElement { line,
            plottedValues({ { "Hours", hoursText(reading.hours) }, { "Used", ModelTexts::percentText(reading.used) },
                { "Cycle", range } }),
            { reading.hours, reading.used, reading.used } };
    };
}

double ModelCycleChart::clampedHour(double hours)
{
    // Keeps a pointer beyond the plot's edge on the first or last hour of the week.
    return std::clamp(hours, 0.0, kHours);
}

ChartContent ModelCycleChart::content() const
{
    ChartContent content;
    content.xAxis = ChartAxis::value;
    content.xDomain = { 0, kHours };
    content.yDomain = { 0, 100 };
    content.yTicks = std::vector<std::pair<double, std::string>> {};
    for (int mark = 0; mark <= 100; mark += 25)
        content.yTicks->emplace_back(mark, fmt::format("{}%", mark));
    content.xTicks = std::vector<std::pair<double, std::string>> {};
    content.xTickLabelsTrailing = true;
    for (int hour = 0; hour <= int(kHours); hour += 24) {
        std::string label;
        // The final tick closes the week and gets no label, since it would name the day after the
        // last full one. Without a current cycle there is no date to count from, so the ticks stay
        // but all labels are empty.
        if (insights.current && hour < int(kHours)) {
            const Date day = insights.current->start + Seconds(hour * kCycleHourSeconds);
            label = format.abbreviatedWeekday(day) + " " + format.dayOfMonth(day);
        }
        content.xTicks->emplace_back(hour, std::move(label));
    }

    if (showsStartBand()) {
        // Safe to dereference: showsStartBand is true only if a first reading exists.
        const double first = *firstReadingHour(insights.current, maximumGap);
        ChartSeries band;
        band.name = "No readings yet";
        band.mark = ChartMark::rectangle;
        band.fixedColor = systemColor(SystemColor::secondaryLabel);
        band.fillOpacity = 0.08;
        // One rectangle from hour 0 to the first reading over the full height. With a first
        // reading at hour 10 the note below sits at hour 5, height 50.
        band.points = { { 0, 100, 0, first } };
        content.series.push_back(std::move(band));
        content.notes.push_back({ first / 2, 50, "No readings yet", {}, ChartNote::Placement::centred });
        content.markElements.push_back({ "No readings yet",
            plottedValues({ { "Start", hoursText(0) }, { "First reading", hoursText(first) }, { "Low", "0%" },
                { "High", "100%" } }),
            { 0, 100, 0, first } });
    }
    auto cap = ruleSeries("Cap", { kChartGap, 100 }, withOpacity(systemColor(SystemColor::orange), 0.7), { 2, 3 });
    content.series.push_back(std::move(cap));
    content.markElements.push_back({ "Cap", plottedValues({ { "Cap", "100%" } }), { 0, 100, 100, kHours } });
    auto past
        = AllowanceLines::line("Previous cycles", cycleStepLine(drawnPast(), maximumGap), secondaryColor(0.45), 1.2);
    past.join = Qt::MiterJoin; // square steps, as the cycles' readings stand
    content.series.push_back(std::move(past));

    const auto x0 = nowHours();
    // The projection starts at the present hour, so it can't be placed without a current cycle.
    if (insights.projection && x0) {
        const auto lowest = insights.projection->lowestAtReset();
        const auto highest = insights.projection->highestAtReset();
        if (lowest && highest) {
            const double used = insights.projection->used;
            ChartSeries wedge;
            wedge.name = "Projection";
            wedge.mark = ChartMark::area;
            wedge.fixedColor = color;
            wedge.fillOpacity = 0.16;
            wedge.outlined = false;
            // The wedge opens from the present value to the range at reset, cut off at the cap.
            // Bounds of 80 and 130 end it between 80 and 100; the dashed line aims at their uncut
            // middle, 105, and is held to 100 as well.
            wedge.points = { { *x0, used, used }, { kHours, std::min(*highest, 100.0), std::min(*lowest, 100.0) } };
            content.series.push_back(std::move(wedge));
            auto line = AllowanceLines::line("projection",
                { { *x0, used }, { kHours, std::min((*lowest + *highest) * 0.5, 100.0) } }, withOpacity(color, 0.8),
                1.2, { 4, 4 });
            content.series.push_back(std::move(line));
            // The described figures stay uncut, so a high of 130 is still told as such; only the
            // element's frame is limited to the plot.
            content.markElements.push_back({ "Projection",
                plottedValues({ { "Hours", hoursText(kHours) }, { "Low", ModelTexts::percentText(*lowest) },
                    { "High", ModelTexts::percentText(*highest) } }),
                { *x0, std::min(*highest, 100.0), std::min(used, std::min(*lowest, 100.0)), kHours } });
        }
    }
    // A span of one over the stored cycle, or an empty one, lets the current cycle use the same
    // line builder as the past ones without a copy.
    const auto current = insights.current ? std::span(&*insights.current, 1) : std::span<const AllowanceCycleSummary>();
    auto thisCycle = AllowanceLines::line("This cycle", cycleStepLine(current, maximumGap), color, 3);
    thisCycle.cap = Qt::RoundCap;
    thisCycle.join = Qt::RoundJoin;
    content.series.push_back(std::move(thisCycle));
    // The rule, its description and its note share this condition, so they appear or stay away
    // together.
    if (x0) {
        content.markElements.push_back({ "Now", plottedValues({ { "Now", hoursText(*x0) } }), { *x0, 100, 0 } });
        content.series.push_back(ruleSeries("Now", { *x0, kChartGap }, withOpacity(color, 0.6), { 3, 3 }));
        ChartNote now { *x0, 100, nowLabel(), {}, ChartNote::Placement::aboveTrailing, QFont::DemiBold };
        now.fixedColor = color;
        content.notes.push_back(std::move(now));
    }
    // Present only while the pointer has set an hour; the rule shows where the read-out's figures
    // are taken.
    if (hover) {
        content.series.push_back(ruleSeries("Selected", { *hover, kChartGap }, secondaryColor(0.5), {}));
        content.markElements.push_back(
            { "Selected", plottedValues({ { "Selected", hoursText(*hover) } }), { *hover, 100, 0 } });
    }
    addReadingMarks(content);
    return content;
}

std::optional<ModelCycleChart::Readout> ModelCycleChart::readout() const
{
    // The time shown is counted from the current cycle's start, so without that cycle there is
    // nothing to read out, even where past cycles are drawn.
    if (!hover || !insights.current)
        return std::nullopt;
    const double h = *hover;
    // The current cycle's reading at the hour, and the range of past readings near it.
    std::optional<std::pair<double, double>> nearest; // distance, used
    std::optional<double> lowest;
    std::optional<double> highest;
    for (const auto& cycle : drawnPast()) {
        forEachPlaced(cycle, maximumGap, [&](double hours, double used, int) {
            // Only readings less than 3 hours to either side count; one exactly 3 hours away
            // doesn't.
            if (!(std::abs(hours - h) < 3))
                return;
            lowest = std::min(lowest.value_or(used), used);
            highest = std::max(highest.value_or(used), used);
        });
    }
    // Where the step line stands under the hour (from a reading up to the next of its run), that
    // reading is the one drawn there, however near the next one is.
    std::optional<double> level;
    std::optional<std::tuple<double, double, int>> previous; // hours, used, segment
    forEachPlaced(*insights.current, maximumGap, [&](double hours, double used, int segment) {
        const double distance = std::abs(hours - h);
        // The strict comparison keeps the earlier of two readings that are equally far away.
        if (distance < 3 && (!nearest || distance < nearest->first))
            nearest = std::pair(distance, used);
        // With readings of 10 at hour 20 and 14 at hour 30 in one segment, hour 29 gives 10, as
        // the step rises only at 30. At hour 30 itself h < hours fails, and the new reading takes
        // over through the next step or as the nearest.
        if (previous && std::get<2>(*previous) == segment && std::get<0>(*previous) <= h && h < hours)
            level = std::get<1>(*previous);
        previous = std::tuple(hours, used, segment);
    });
    // In a gap, before the first reading or after the last, no step covers the hour; the nearest
    // reading within 3 hours stands in, and failing that the text says there is none.
    if (!level && nearest)
        level = nearest->second;
    Readout readout;
    readout.time = format.weekdayDayTime(insights.current->start + Seconds(h * kCycleHourSeconds));
    readout.thisCycle = level ? "This cycle " + ModelTexts::percentText(*level) : std::string("This cycle: no reading");
    // The lower bound is cut to a whole number, so 12.7 shows as 12. Both bounds are set by the
    // same readings, and without any nearby the text is left out and the view hides its label.
    if (lowest && highest)
        readout.previous = "Previous cycles " + ModelTexts::wholeNumberText(std::trunc(*lowest)) + "–"
            + ModelTexts::percentText(*highest);
    return readout;
}

std::vector<LegendSwatch> ModelCycleChart::legend() const
{
    std::vector<LegendSwatch> swatches { { color, "This cycle" } };
    // Counts all past cycles but names at most kPastCycles, matching the number drawnPast puts on
    // the plot.
    const auto pastCount = insights.past.size();
    if (pastCount == 1)
        swatches.push_back({ secondaryColor(0.5), "Your previous cycle" });
    else if (pastCount > 1)
        swatches.push_back(
            { secondaryColor(0.5), "Your previous " + std::to_string(std::min(pastCount, kPastCycles)) + " cycles" });
    // The entry appears only when there is a projection text to show.
    if (const auto projection = ModelInsightTexts::projectionText(insights))
        swatches.push_back({ withOpacity(color, 0.3), "Projected at reset: " + *projection });
    swatches.push_back({ systemColor(SystemColor::orange), "Cap" });
    return swatches;
}

} // namespace tallyvane
