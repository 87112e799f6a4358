/*
 * Turns one allowance series into chart content, captions and inspector data, in one of two forms:
 * used percentage by date, or the newest two cycles laid over each other by elapsed hours.
 * isAligned picks the form, and the other methods ask it, so axis, caption, inspector and
 * selection agree. Each form has its own selection field: a date for the first, hours for the
 * second. inspect and pointAt write that field; content and inspectorSelection read it back.
 */
#include "Tallyvane/Models/Plots/ModelConsumptionPlot.h"

#include <fmt/format.h>

#include "Tallyvane/Models/Plots/AllowanceLines.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

// Every conversion between seconds and aligned hours uses this one factor, so points, axis and
// selection share a scale.
constexpr double kConsumptionHourSeconds = 3600;

// Keyed colours: a switch of light and dark repaints the marks without making them again.
AllowanceColor consumptionSecondary()
{
    return AllowanceColor::keyed("secondary");
}

AllowanceColor consumptionPrimary()
{
    return AllowanceColor::keyed("primary");
}

} // namespace

bool ModelConsumptionPlot::isAligned() const
{
    // Being asked for is not enough. content dereferences the window length, and the inspector
    // methods take the front cycle, on the strength of this check.
    return aligned && AllowanceAnalysis::windowLength(series->window) && !series->cycles.empty();
}

std::string ModelConsumptionPlot::accessibilityLabel() const
{
    return series->kind.displayName() + " · " + ModelWindowStyle::windowLabel(series->window) + " consumption analysis";
}

std::vector<ModelCyclePoint> ModelConsumptionPlot::cyclePoints() const
{
    std::vector<ModelCyclePoint> result;
    // Only the first two cycles are compared; with a single cycle there are simply no previous
    // points.
    const std::size_t count = std::min<std::size_t>(series->cycles.size(), 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& cycle = series->cycles[i];
        for (auto& point : QuotaHistory::points(cycle.rows, maximumGap)) {
            // Hours are measured from the point's own cycle start, which is what lets two cycles
            // overlap: a row 5400 s after its start lands at 1.5. This is worked out before the
            // point is moved into the result.
            const double elapsed = (unixSeconds(point.row.time()) - unixSeconds(cycle.start)) / kConsumptionHourSeconds;
            // The last field marks a point as previous when its cycle is not the front one.
            result.push_back({ std::move(point), elapsed, cycle.id != series->cycles.front().id });
        }
    }
    return result;
}

std::vector<Date> ModelConsumptionPlot::resetRules() const
{
    std::vector<Date> result;
    // Goes through all the cycles, not just the two that the aligned form compares.
    for (const auto& cycle : series->cycles)
        if (AllowanceLines::inDomain(cycle.reset, domain))
            result.push_back(cycle.reset);
    return result;
}

ChartContent ModelConsumptionPlot::content() const
{
    ChartContent content;
    content.yDomain = { 0, 100 };
    content.yAxisLabel = "% used";
    content.valueText = [](double value) { return fmt::format("{:.0f}%", value); };
    const auto color = AllowanceColor::keyed(ModelWindowStyle::colorKey(series->kind));
    // An empty plot still carries its y axis and value text, but no x axis setup, marks or lines.
    if (isEmpty())
        return content;
    if (isAligned()) {
        content.xAxis = ChartAxis::value;
        // The axis spans the whole window even if the cycles cover less of it: a window of 604800
        // s gives 0 to 168 hours.
        content.xDomain = { 0, *AllowanceAnalysis::windowLength(series->window) / kConsumptionHourSeconds };
        // The x axis counts hours since each cycle's reset, not percentages.
        content.xValueText = [](double hours) {
            // Whole hours drop the decimal: 24 reads "24 h", while 1.5 reads "1.5 h".
            return hours == std::round(hours) ? fmt::format("{:.0f} h", hours) : fmt::format("{:.1f} h", hours);
        };
        std::vector<AllowanceLinePoint> latest;
        std::vector<AllowanceLinePoint> previous;
        // One pass splits the points into the two lines and also adds a mark for each of them,
        // labelled with its cycle.
        for (const auto& point : cyclePoints()) {
            (point.previous ? previous : latest)
                .push_back({ point.elapsedHours, point.point.row.used, point.seriesKey() });
            content.markElements.push_back({ point.previous ? "Previous observed cycle" : "Latest observed cycle",
                cycleMarkValue(point), { point.elapsedHours, point.point.row.used, point.point.row.used } });
        }
        // The previous line is added only when it has points.
        if (!previous.empty())
            content.series.push_back(AllowanceLines::line(
                "Previous observed cycle", AllowanceLines::stepped(previous), consumptionSecondary(), 2, { 5, 4 }));
        content.series.push_back(
            AllowanceLines::line("Latest observed cycle", AllowanceLines::stepped(latest), color, 2));
        if (elapsedSelection)
            content.series.push_back(
                AllowanceLines::rule("Selected elapsed hour", *elapsedSelection, consumptionPrimary(), 1));
        return content;
    }
    content.xAxis = ChartAxis::time;
    // In this form x is Unix seconds, so points, resets and the selection are all converted the
    // same way.
    content.xDomain = { unixSeconds(domain.first), unixSeconds(domain.second) };
    content.series.push_back(AllowanceLines::line("Observed", series->line, color, 1.5));
    const std::string markLabel = series->kind.displayName() + " · " + ModelWindowStyle::windowLabel(series->window);
    for (const auto& point : series->points) {
        const double x = unixSeconds(point.row.time());
        content.markElements.push_back({ markLabel, markValue(point.row), { x, point.row.used, point.row.used } });
    }
    for (const Date reset : resetRules())
        content.series.push_back(
            AllowanceLines::rule("Reported reset", unixSeconds(reset), consumptionSecondary(), 1, { 3, 3 }));
    if (selection)
        content.series.push_back(
            AllowanceLines::rule("Selected time", unixSeconds(*selection), consumptionPrimary(), 1));
    return content;
}

std::string ModelConsumptionPlot::caption() const
{
    if (isAligned())
        return "Aligned by each cycle’s reported reset and duration. Dashed = previous observed cycle; gaps remain "
               "gaps. These cycles may have partial coverage.";
    return "Used percentage of this named allowance. Reported resets are dashed vertical lines. Gaps and corrections "
           "start a new segment; they do not imply zero use.";
}

std::vector<Date> ModelConsumptionPlot::inspectorTimes() const
{
    std::vector<Date> times;
    if (isAligned()) {
        // Only the newest cycle's rows are offered, since the selected hour is turned into a date
        // from that cycle's start.
        for (const auto& row : series->cycles.front().rows)
            times.push_back(row.time());
        return times;
    }
    for (const auto& point : series->points)
        times.push_back(point.row.time());
    return times;
}

std::string ModelConsumptionPlot::inspectorTitle() const
{
    return isAligned() ? "Current cycle inspection time" : "Allowance inspection time";
}

std::optional<Date> ModelConsumptionPlot::inspectorSelection() const
{
    if (!isAligned())
        return selection;
    if (!elapsedSelection)
        return std::nullopt;
    // Reverses inspect: 1.5 selected hours become the cycle's start plus 5400 s.
    return series->cycles.front().start + Seconds(*elapsedSelection * kConsumptionHourSeconds);
}

void ModelConsumptionPlot::inspect(std::optional<Date> time)
{
    if (!isAligned()) {
        selection = time;
        return;
    }
    if (!time || series->cycles.empty()) {
        elapsedSelection.reset();
        return;
    }
    // The date becomes an offset from the newest cycle's start, so 7200 s after it is stored as 2
    // and the rule marks the same hour for both cycles.
    elapsedSelection = (unixSeconds(*time) - unixSeconds(series->cycles.front().start)) / kConsumptionHourSeconds;
}

void ModelConsumptionPlot::pointAt(double value)
{
    // The value is in the unit of the x axis that content set up: hours when aligned, otherwise
    // Unix seconds. The selection of the other form is left as it was.
    if (isAligned())
        elapsedSelection = value;
    else
        selection = dateFromUnixSeconds(value);
}

std::string ModelConsumptionPlot::markValue(const QuotaObservation& row) const
{
    return fmt::format("{:.1f} percent used · {}", row.used, format.abbreviatedDateTimeSeconds(row.time()));
}

std::string ModelConsumptionPlot::cycleMarkValue(const ModelCyclePoint& point)
{
    return fmt::format("{:.1f} percent used at {:.1f} hours since reset", point.point.row.used, point.elapsedHours);
}

} // namespace tallyvane
