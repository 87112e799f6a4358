/*
 * Turns one allowance series into a single chart line of used percent over time, broken wherever
 * the run changes.
 */
#include "Tallyvane/Models/Analysis/AllowanceHistoryContent.h"

#include <fmt/format.h>

#include "Tallyvane/Models/Analysis/AnalysisSeries.h"

namespace tallyvane::AllowanceHistoryContent {

ChartContent build(const AnalysisSeries& series, std::pair<Date, Date> domain, const std::string& colorKey)
{
    ChartContent chart;
    chart.xDomain = std::pair { unixSeconds(domain.first), unixSeconds(domain.second) };
    chart.yDomain = std::pair { 0.0, 100.0 };
    chart.yAxisLabel = "Used %";
    chart.valueText = [](double value) { return fmt::format("{:.0f}%", value); };
    ChartSeries line;
    line.name = series.window;
    line.colorKey = colorKey;
    // Null until the first point is drawn, so the line never opens with a gap.
    const std::string* run = nullptr;
    for (const auto& point : series.points) {
        // The gap takes the time of the new run's first point, so times stay in order and nothing
        // joins the two runs.
        if (run && *run != point.run)
            line.points.push_back({ unixSeconds(point.row.time()), kChartGap });
        line.points.push_back({ unixSeconds(point.row.time()), point.row.used });
        run = &point.run;
    }
    chart.series.push_back(std::move(line));
    return chart;
}

} // namespace tallyvane::AllowanceHistoryContent
