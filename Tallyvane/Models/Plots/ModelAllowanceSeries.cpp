#include "Tallyvane/Models/Plots/ModelAllowanceSeries.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "Tallyvane/Charts/ChartSampling.h"
#include "Tallyvane/Models/Plots/AllowanceLines.h"

namespace tallyvane {

namespace {

std::optional<ModelKind> kindNamed(const std::string& provider, const std::vector<ModelKind>& kinds)
{
    for (const auto& kind : kinds)
        if (kind.displayName() == provider)
            return kind;
    return std::nullopt;
}

// The stepped line reduced to a few points per column of a width no chart reaches, over the
// series' own span (the charts' domains hold it): a month of readings copies and paints in time
// proportional to that width, with the same look as every reading drawn.
std::vector<ChartPoint> lineOf(const std::vector<QuotaHistoryPoint>& points)
{
    constexpr int kLineColumns = 4096;
    auto line = AllowanceLines::stepped(AllowanceLines::byTime(points));
    if (line.empty())
        return line;
    return ChartSampling::decimated(line, line.front().x, line.back().x, kLineColumns);
}

double seriesWindowOrder(const std::string& window)
{
    return AllowanceAnalysis::windowLength(window).value_or(std::numeric_limits<double>::infinity());
}

} // namespace

std::vector<ModelAllowanceSeries> ModelAllowanceSeries::build(
    const std::vector<QuotaObservation>& rows, double maximumGap)
{
    std::map<std::string, std::vector<QuotaObservation>> groups;
    for (const auto& row : rows)
        groups[row.series()].push_back(row);
    const auto kinds = ModelKind::all();
    std::vector<ModelAllowanceSeries> result;
    for (auto& [key, group] : groups) {
        const auto kind = kindNamed(group.front().provider, kinds);
        if (!kind)
            continue;
        std::stable_sort(group.begin(), group.end(),
            [](const QuotaObservation& a, const QuotaObservation& b) { return a.time() < b.time(); });
        ModelAllowanceSeries series { *kind, group.front().window, std::move(group), {}, {}, {} };
        series.points = QuotaHistory::points(series.rows, maximumGap);
        series.cycles = AllowanceAnalysis::cycles(series.rows);
        series.line = lineOf(series.points);
        result.push_back(std::move(series));
    }
    std::stable_sort(result.begin(), result.end(), [](const ModelAllowanceSeries& a, const ModelAllowanceSeries& b) {
        if (a.kind.rawValue != b.kind.rawValue)
            return a.kind.rawValue < b.kind.rawValue;
        return seriesWindowOrder(a.window) < seriesWindowOrder(b.window);
    });
    return result;
}

} // namespace tallyvane
