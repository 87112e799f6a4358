/*
 * Draws a provider's weekly cycles as rectangles on a time axis, each with a percentage above it
 * and a described element. The content walks the past cycles and then the current one, asks where
 * each bar stops and whether it restarted early, and widens the time range as it goes. Cycles are
 * told apart by their reset moment alone, for the current one and the selected one alike. The
 * weekly ticks at the foot of the axis are shared with the daily bars.
 */
#include "Tallyvane/Models/Page/ModelPastCyclesChart.h"

#include <fmt/format.h>

#include <algorithm>

#include "Tallyvane/Charts/ChartSymbolSize.h"
#include "Tallyvane/Charts/MeterChartStyle.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Page/PlottedValues.h"

namespace tallyvane {

ModelPastCyclesChart::ModelPastCyclesChart(ModelInsights insightsValue, ModelTimeFormat formatValue)
    : insights(std::move(insightsValue))
    , format(std::move(formatValue))
    , color(MeterChartStyle::providerColor(insights.kind.rawValue))
{
}

std::vector<AllowanceCycleSummary> ModelPastCyclesChart::cycles() const
{
    auto list = insights.past;
    if (insights.current)
        list.push_back(*insights.current);
    return list;
}

bool ModelPastCyclesChart::isCurrent(const AllowanceCycleSummary& cycle) const
{
    // Callers pass copies of the summaries, so the reset is compared and not the address.
    return insights.current && insights.current->reset == cycle.reset;
}

Date ModelPastCyclesChart::drawnEnd(const AllowanceCycleSummary& cycle) const
{
    // Once the reset has passed, the bar stops there even if now is later.
    return isCurrent(cycle) ? std::min(cycle.reset, insights.now) : cycle.end;
}

bool ModelPastCyclesChart::restartedEarly(const AllowanceCycleSummary& cycle)
{
    // The comparison is strict: a cycle that ended exactly 3,600 s before its reset does not
    // count, one that ended two hours before does.
    return unixSeconds(cycle.reset) - unixSeconds(cycle.end) > kEarlyRestartSeconds;
}

std::optional<AllowanceCycleSummary> ModelPastCyclesChart::cycleAt(Date date) const
{
    // Both ends are inclusive, so a moment shared by two neighbouring cycles goes to the one
    // earlier in the list.
    for (const auto& cycle : cycles())
        if (cycle.start <= date && date <= cycle.end)
            return cycle;
    return std::nullopt;
}

std::vector<std::pair<double, std::string>> weeklyDateTicks(
    double low, double high, const Calendar& calendar, const ModelTimeFormat& format)
{
    std::vector<std::pair<double, std::string>> ticks;
    // Written as a negation so that a NaN bound also gives no ticks.
    if (!(high > low))
        return ticks;
    Date day = calendar.startOfDay(dateFromUnixSeconds(low));
    // If the range begins at 15:00, that day's midnight lies outside it and the first mark is the
    // next midnight.
    if (unixSeconds(day) < low)
        day = calendar.addingDays(day, 1);
    // Steps are calendar days, not fixed seconds, so marks follow local days across a clock
    // change. The cap of 1,000 marks, about 19 years, bounds the loop for a very long range.
    for (; unixSeconds(day) <= high && ticks.size() < 1000; day = calendar.addingDays(day, 7))
        ticks.emplace_back(unixSeconds(day), format.dayAndMonth(day));
    return ticks;
}

ChartContent ModelPastCyclesChart::content(const Calendar& calendar) const
{
    ChartContent content;
    content.xAxis = ChartAxis::time;
    // The ten units above 100 leave room for the percentage written above a full bar.
    content.yDomain = { 0, 110 };
    content.yTicks = std::vector<std::pair<double, std::string>> { { 0, "0%" }, { 50, "50%" }, { 100, "100%" } };
    const auto list = cycles();
    if (list.empty())
        return content;
    double low = unixSeconds(list.front().start);
    double high = low;
    ChartSeries restarts;
    restarts.name = "Restart";
    restarts.mark = ChartMark::point;
    restarts.symbol = ChartSymbol::triangle;
    restarts.symbolRadius = symbolRadiusForSize(restarts.symbol, 40);
    restarts.fixedColor = systemColor(SystemColor::orange);
    for (const auto& cycle : list) {
        const double start = unixSeconds(cycle.start);
        const double end = unixSeconds(drawnEnd(cycle));
        low = std::min(low, start);
        high = std::max(high, end);
        // The current cycle is tested first, so it stays at 0.45 even while it is selected; among
        // the others, selection raises 0.8 to 1.
        const double opacity = isCurrent(cycle) ? 0.45 : (selected && selected->reset == cycle.reset ? 1.0 : 0.8);
        ChartSeries bar;
        bar.name = "Peak";
        bar.mark = ChartMark::rectangle;
        bar.fixedColor = color;
        bar.fillOpacity = opacity;
        bar.cornerRadius = 2;
        // The rectangle runs from start to end across and from zero to the peak upwards.
        bar.points = { { start, cycle.peakUsed(), 0, end } };
        content.series.push_back(std::move(bar));
        content.notes.push_back({ (start + end) / 2, cycle.peakUsed(), ModelTexts::percentText(cycle.peakUsed()), {},
            ChartNote::Placement::above, QFont::DemiBold });
        const std::string peak = ModelTexts::percentText(cycle.peakUsed());
        content.markElements.push_back({ "Cycle",
            plottedValues({ { "Start", format.abbreviatedDateTime(cycle.start) },
                { "End", format.abbreviatedDateTime(drawnEnd(cycle)) }, { "Zero", "0%" }, { "Peak", peak } }),
            { start, cycle.peakUsed(), 0, end } });
        if (restartedEarly(cycle)) {
            restarts.points.push_back({ end, 0 });
            content.markElements.push_back({ "Restart",
                plottedValues({ { "Restart", format.abbreviatedDateTime(drawnEnd(cycle)) }, { "Zero", "0%" } }),
                { end, 0, 0 } });
        }
    }
    // The triangles of all cycles share one series, which is left out when no cycle restarted
    // early.
    if (!restarts.points.empty())
        content.series.push_back(std::move(restarts));
    content.xDomain = { low, high };
    content.xTicks = weeklyDateTicks(low, high, calendar, format);
    return content;
}

std::optional<std::string> ModelPastCyclesChart::selectionText() const
{
    if (!selected)
        return std::nullopt;
    std::string text
        = ModelTexts::cycleRangeText(*selected, format) + " · peak " + ModelTexts::percentText(selected->peakUsed());
    // The time named is the part of the window that was cut off, from the stored end to the
    // scheduled reset.
    if (restartedEarly(*selected))
        text += " · restarted " + ModelTexts::durationText(unixSeconds(selected->reset) - unixSeconds(selected->end))
            + " early";
    return text;
}

} // namespace tallyvane
