/*
 * Turns per-app CPU steps into a stacked chart with its caption, time marks and accessible marks.
 * Overloads taking points convert them with CPURows::stepsOf and forward to the steps versions.
 * seriesOrder fixes the stacking for both content and setMarks, so a drawn band's index means the
 * same application in both. content must run first: setMarks copies the bands it made, and
 * markTime measures their points.
 */
#include "Tallyvane/System/Page/CPUStackContent.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/NumberText.h"
#include "Tallyvane/Charts/ChartScale.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/SystemPageBlocks.h"

namespace tallyvane::CPUStackContent {

namespace {

// Archive labels add the weekday because one clock time can occur on several days of a period.
std::string stepLabel(Date time, bool live, const Calendar& calendar, ClockText::HourCycle cycle)
{
    const auto local = calendar.local(time);
    return live ? ClockText::hourMinute(local, cycle)
                : ClockText::weekday(local) + " " + ClockText::hourMinute(local, cycle);
}

} // namespace

// Missing values are skipped because a single NaN would make the whole sum NaN and leave
// seriesOrder nothing to compare. A band without values totals 0. `band` must be a valid index
// into steps.names.
double totalCores(const CPUSteps& steps, std::size_t band)
{
    double total = 0;
    for (std::size_t t = 0; t < steps.times.size(); ++t)
        if (const double cores = steps.at(t, band); !std::isnan(cores))
            total += cores;
    return total;
}

// An unknown name gives 0. Each call converts the whole series, so repeated lookups are cheaper on
// steps.
double totalCores(const std::vector<CPUPoint>& series, const std::string& name)
{
    const auto steps = CPURows::stepsOf(series);
    const auto band = std::ranges::find(steps.names, name);
    return band == steps.names.end() ? 0 : totalCores(steps, std::size_t(band - steps.names.begin()));
}

std::vector<std::size_t> seriesOrder(const CPUSteps& steps)
{
    std::vector<double> totals(steps.names.size());
    std::vector<std::size_t> order(steps.names.size());
    for (std::size_t n = 0; n < steps.names.size(); ++n) {
        totals[n] = totalCores(steps, n);
        order[n] = n;
    }
    // "Other" is tested before the totals, and `a` first, so comparing it with itself gives false
    // as a sort requires. Totals of A 2, B 5 and Other 9 come out as B, A, Other. Equal totals
    // compare false both ways, and the stable sort keeps their order.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        if (steps.names[a] == CPURows::kOther)
            return false;
        if (steps.names[b] == CPURows::kOther)
            return true;
        return totals[b] < totals[a];
    });
    return order;
}

std::vector<std::string> seriesOrder(const std::vector<CPUPoint>& series)
{
    const auto steps = CPURows::stepsOf(series);
    std::vector<std::string> names;
    for (const std::size_t band : seriesOrder(steps))
        names.push_back(steps.names[band]);
    return names;
}

std::string readout(const std::vector<CPUPoint>& series, std::optional<Date> selection, bool live,
    const Calendar& calendar, ClockText::HourCycle cycle)
{
    return readout(CPURows::stepsOf(series), selection, live, calendar, cycle);
}

std::string readout(const CPUSteps& steps, std::optional<Date> selection, bool live, const Calendar& calendar,
    ClockText::HourCycle cycle)
{
    if (!selection || steps.times.empty())
        return " ";
    std::size_t nearest = 0;
    double best = std::abs((steps.times.front() - *selection).count());
    // The scan does not need sorted times. Strict less-than keeps the first of a tie: steps at 0
    // and 10 with a selection at 5 give 0.
    for (std::size_t t = 1; t < steps.times.size(); ++t) {
        const double distance = std::abs((steps.times[t] - *selection).count());
        if (distance < best) {
            best = distance;
            nearest = t;
        }
    }
    // The views point into steps.names, which outlives this list, so sorting moves no text.
    std::vector<std::pair<std::string_view, double>> step;
    double total = 0;
    for (std::size_t n = 0; n < steps.names.size(); ++n)
        if (const double cores = steps.at(nearest, n); !std::isnan(cores)) {
            step.emplace_back(steps.names[n], cores);
            total += cores;
        }
    // The total already covers every band with a value, so it can exceed the sum of the four
    // listed below. Those are in percent of one core: 1.26 cores are passed on as 126.
    std::ranges::stable_sort(step, std::greater {}, &std::pair<std::string_view, double>::second);
    std::string text = stepLabel(steps.times[nearest], live, calendar, cycle)
        + fmt::format(" \u00b7 {:.1f} cores busy \u00b7 ", total);
    for (std::size_t i = 0; i < std::min<std::size_t>(4, step.size()); ++i)
        text += (i ? " \u00b7 " : "") + std::string(step[i].first) + " " + SystemFormat::percent(step[i].second * 100);
    return text;
}

void setReadout(ChartContent& chart, std::shared_ptr<const CPUSteps> steps, bool live, const Calendar& calendar,
    ClockText::HourCycle cycle)
{
    // The callback shares ownership of the steps and copies the calendar, so it stays valid after
    // the caller's own are gone. x is in Unix seconds.
    chart.readout = [steps = std::move(steps), live, calendar, cycle](double x) {
        return std::optional(ChartReadout { x, readout(*steps, dateFromUnixSeconds(x), live, calendar, cycle),
            SystemPageBlocks::kSelectionRuleOpacity });
    };
}

void setMarks(ChartContent& chart, std::shared_ptr<const CPUSteps> steps, bool live, const Calendar& calendar,
    ClockText::HourCycle cycle)
{
    struct Marks {
        std::shared_ptr<const CPUSteps> steps;
        std::vector<std::size_t> order; // the steps' band of each drawn band
        std::vector<ChartSeries> bands;
        std::vector<std::pair<std::size_t, std::size_t>> points; // (step, drawn band) with a value
        bool live;
        Calendar calendar;
        ClockText::HourCycle cycle;
    };
    // The bands are copied as they are now, so later changes to chart.series do not reach the
    // marks. They must come from content with these same steps: the callbacks index bands by drawn
    // order and points by step.
    auto marks = std::make_shared<Marks>(Marks { steps, seriesOrder(*steps), chart.series, {}, live, calendar, cycle });
    // Steps run outermost, so the index goes through time and, within a step, from the bottom band
    // up. With two steps and two bands, the second missing at step 0, the list is (0,0), (1,0),
    // (1,1).
    for (std::size_t t = 0; t < steps->times.size(); ++t)
        for (std::size_t band = 0; band < marks->order.size(); ++band)
            if (!std::isnan(steps->at(t, marks->order[band])))
                marks->points.emplace_back(t, band);
    chart.markSource.count = marks->points.size();
    chart.markSource.at = [marks](std::size_t index) {
        const auto [step, band] = marks->points[index];
        return marks->bands[band].points[step];
    };
    chart.markSource.element = [marks](std::size_t index) {
        const auto [step, band] = marks->points[index];
        const std::string& app = marks->bands[band].name;
        // Cores are read from the steps because a point's y is the top of the stack: 0.5 cores
        // standing on 2 has y 2.5.
        return ChartMarkElement { app,
            fmt::format("Time {}, Cores {:.2f}, App {}",
                stepLabel(marks->steps->times[step], marks->live, marks->calendar, marks->cycle),
                marks->steps->at(step, marks->order[band]), app),
            marks->bands[band].points[step] };
    };
}

std::string coresText(double cores)
{
    // Values that two decimals would round to zero read as a plain "0", as do non-finite ones.
    if (!std::isfinite(cores) || std::abs(cores) < 0.005)
        return "0";
    return std::abs(cores) >= 10 ? fmt::format("{:.0f}", cores) : NumberText::significant(cores, 2);
}

QColor bandColor(const std::string& name, const ColorOf& color)
{
    // The callback is never asked about "Other", so it needs no colour for it.
    if (name != CPURows::kOther)
        return color(name);
    QColor gray = systemColor(SystemColor::gray);
    gray.setAlphaF(0.45f);
    return gray;
}

ChartContent content(const std::vector<CPUPoint>& series, const ColorOf& color, double loneStep)
{
    return content(CPURows::stepsOf(series), color, loneStep);
}

ChartContent content(const CPUSteps& steps, const ColorOf& color, double loneStep)
{
    ChartContent chart;
    const auto order = seriesOrder(steps);
    for (const std::size_t n : order) {
        ChartSeries band;
        band.name = steps.names[n];
        // Step edges: each time step's stack stands from halfway after the previous step to halfway
        // before the next, so the stack under the pointer is the step the read-out names (the
        // nearest). Filled on whole pixels, a week of steps paints in a fraction of what
        // antialiased polygons of the same bands take.
        band.mark = ChartMark::bar;
        band.fixedColor = bandColor(band.name, color);
        band.points.reserve(steps.times.size());
        chart.series.push_back(std::move(band));
    }
    // The usual distance between steps; a longer one (sleep, monitoring off) stays empty.
    double step = INFINITY;
    // The smallest distance is taken so that gaps do not stretch it: times 0, 10, 20, 80 give 10.
    // Equal times are passed over, as a step of 0 would leave bars without width.
    for (std::size_t t = 1; t < steps.times.size(); ++t)
        if (steps.times[t] > steps.times[t - 1])
            step = std::min(step, (steps.times[t] - steps.times[t - 1]).count());
    // A single step has no distance to measure, and an infinite one would give its bar no finite
    // end.
    if (!std::isfinite(step))
        step = loneStep;
    // A step reaches halfway to a neighbour at the usual distance; without one (the first, the
    // last, either side of a gap) it starts at its time or ends one usual step after it.
    const auto near = [step](double from, double to) { return to - from <= 2 * step; };
    // With times 0, 10, 20, 80 and a usual step of 10, the bars are 0–5, 5–15, 15–30 and 80–90.
    // The 60 between the last two exceeds twice the step, so 30 to 80 stays empty. The infinite
    // neighbours of the first and last step fail the same test.
    for (std::size_t t = 0; t < steps.times.size(); ++t) {
        const double time = unixSeconds(steps.times[t]);
        const double previous = t > 0 ? unixSeconds(steps.times[t - 1]) : -INFINITY;
        const double next = t + 1 < steps.times.size() ? unixSeconds(steps.times[t + 1]) : INFINITY;
        const double start = near(previous, time) ? (previous + time) / 2 : time;
        const double end = near(time, next) ? (time + next) / 2 : time + step;
        double base = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const double cores = steps.at(t, order[i]);
            // A missing value becomes a bar of no height instead of being left out, which keeps
            // point indices equal to step indices, as setMarks needs, and leaves the base
            // unchanged for the next band.
            const double value = std::isnan(cores) ? 0 : cores;
            chart.series[i].points.push_back({ start, base + value, base, end });
            base += value;
        }
    }
    chart.yAxisLabel = "Cores";
    chart.valueText = coresText;
    return chart;
}

void markTime(ChartContent& chart, bool live, const Calendar& calendar, ClockText::HourCycle cycle)
{
    // The range runs over the bars' edges, not the step times, so the marks are chosen for the
    // width that is drawn.
    double low = INFINITY;
    double high = -INFINITY;
    for (const auto& band : chart.series)
        for (const auto& point : band.points) {
            low = std::min(low, point.x);
            high = std::max(high, std::isfinite(point.x1) ? point.x1 : point.x);
        }
    auto& marks = chart.xTicks.emplace();
    const auto ticks = ChartScale::timeTicksNear(low, high, calendar, 5);
    // Labels never repeat: marks seconds apart (the first minute of readings) read with their
    // seconds, and a day's or a week's marks under an hour apart with their minutes.
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : ChartScale::timeStep(low, high, calendar, 5);
    // Live marks 15 seconds apart show seconds, and those a minute or more apart do not. Archive
    // marks 1800 seconds apart show minutes, while at 3600 the weekday and hour are enough to tell
    // them apart.
    for (const double tick : ticks) {
        const auto local = calendar.local(dateFromUnixSeconds(tick));
        if (live)
            marks.emplace_back(
                tick, step < 60 ? ClockText::hourMinuteSecond(local, cycle) : ClockText::hourMinute(local, cycle));
        else
            marks.emplace_back(tick,
                ClockText::weekday(local) + " "
                    + (step < 3600 ? ClockText::hourMinute(local, cycle) : ClockText::hour(local, cycle)));
    }
}

} // namespace tallyvane::CPUStackContent
