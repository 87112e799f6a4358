/*
 * Sorts stored observations into one series per provider and window, then derives points and
 * cycles from each. The build runs in a fixed order: group, sort by time, derive, and finally
 * order the series. changeSincePrevious later reads the finished points, so they must not be
 * altered or reordered.
 */
#include "Tallyvane/Models/Analysis/AnalysisSeries.h"

#include <algorithm>
#include <limits>
#include <map>

namespace tallyvane {

std::vector<AnalysisSeries> AnalysisSeries::build(const std::vector<QuotaObservation>& rows, double maximumGap)
{
    std::map<std::string, ModelKind> kindByName;
    // If two kinds share a display name, the first one keeps it.
    for (auto& kind : ModelKind::all())
        kindByName.try_emplace(kind.displayName(), kind);

    // Groups keep the order in which they first appear; rows are only referenced until sorted.
    std::map<std::pair<std::string, std::string>, std::size_t> groupIndex;
    std::vector<AnalysisSeries> result;
    for (const auto& row : rows) {
        const auto kind = kindByName.find(row.provider);
        if (kind == kindByName.end())
            continue;
        // The map holds positions, not pointers, because `result` may move its elements as it
        // grows.
        auto [slot, added] = groupIndex.try_emplace({ row.provider, row.window }, result.size());
        if (added)
            result.push_back({ kind->second, row.window, {}, {}, {} });
        result[slot->second].rows.push_back(row);
    }
    for (auto& series : result) {
        // Comes before the points and cycles, which are built from the sorted rows; rows of equal
        // time keep their stored order.
        std::stable_sort(
            series.rows.begin(), series.rows.end(), [](const auto& a, const auto& b) { return a.time() < b.time(); });
        series.points = QuotaHistory::points(series.rows, maximumGap);
        series.cycles = AllowanceAnalysis::cycles(series.rows);
        series.maximumGap = maximumGap;
    }
    const auto length = [](const AnalysisSeries& series) {
        // Infinity puts windows of unknown length last within their kind.
        return windowLength(series.window).value_or(std::numeric_limits<double>::infinity());
    };
    std::stable_sort(result.begin(), result.end(), [&](const auto& a, const auto& b) {
        if (a.kind.rawValue != b.kind.rawValue)
            return a.kind.rawValue < b.kind.rawValue;
        return length(a) < length(b);
    });
    return result;
}

std::optional<double> AnalysisSeries::changeSincePrevious(const QuotaObservation& row) const
{
    const auto found = std::find_if(points.begin(), points.end(), [&](const QuotaHistoryPoint& point) {
        return point.row.fetchedAt == row.fetchedAt && point.row.provider == row.provider
            && point.row.window == row.window;
    });
    // A row that gave no point, or the very first point, has nothing to compare with.
    if (found == points.end() || found == points.begin())
        return std::nullopt;
    const auto& previous = *std::prev(found);
    // Equal times give no change either. Within a run, 42 after 40 gives 2, and 40 after 42 gives
    // -2.
    if (previous.run != found->run || !(previous.row.time() < found->row.time()))
        return std::nullopt;
    return found->row.used - previous.row.used;
}

} // namespace tallyvane
