/*
 * Gives a comparison column its texts and charts, one series at a time. The chart takes its curve
 * from the prepared of.line and its spoken marks from of.points, so the shared series is only
 * read.
 */
#include "Tallyvane/Models/Plots/ModelComparisonColumn.h"

#include <fmt/format.h>

#include "Tallyvane/Models/Plots/AllowanceLines.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

std::optional<std::string> ModelComparisonColumn::lastReported(const ModelAllowanceSeries& of) const
{
    for (const auto& row : current)
        if (row.window == of.window)
            return fmt::format("{:.0f}% last reported", row.used);
    return std::nullopt;
}

std::string ModelComparisonColumn::chartLabel(const ModelAllowanceSeries& of) const
{
    return kind.displayName() + " · " + ModelWindowStyle::windowLabel(of.window);
}

std::string ModelComparisonColumn::markValue(const QuotaObservation& row) const
{
    return fmt::format("{:.1f} percent · {}", row.used, format.abbreviatedDateTimeSeconds(row.time()));
}

ChartContent ModelComparisonColumn::chart(const ModelAllowanceSeries& of) const
{
    ChartContent content;
    content.xAxis = ChartAxis::time;
    // Unix seconds, the unit byTime() gives the line's x.
    content.xDomain = { unixSeconds(domain.first), unixSeconds(domain.second) };
    content.yDomain = { 0, 100 };
    content.valueText = [](double value) { return fmt::format("{:.0f}%", value); };
    if (!of.points.empty())
        content.series.push_back(
            AllowanceLines::line("Observed", of.line, AllowanceColor::keyed(ModelWindowStyle::colorKey(kind)), 1.5));
    // Each reading is read as the segment of the line it lies on, then its plotted values.
    int segment = 0;
    const std::string* run = nullptr;
    // The line may be thinned, so the marks go over the points, one for each reading.
    for (const auto& point : of.points) {
        // Runs a, a, b give segments 1, 1, 2; `run` points into of.points and is null only before
        // the first point.
        if (!run || *run != point.run)
            ++segment;
        run = &point.run;
        const double x = unixSeconds(point.row.time());
        content.markElements.push_back({ "Observed segment " + std::to_string(segment), markValue(point.row),
            { x, point.row.used, point.row.used } });
    }
    return content;
}

} // namespace tallyvane
