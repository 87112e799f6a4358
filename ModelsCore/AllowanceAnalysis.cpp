#include "ModelsCore/AllowanceAnalysis.h"

#include <algorithm>
#include <cmath>

#include "ModelsCore/QuotaHistory.h"

namespace tallyvane {

double AllowanceCycle::peakUsed() const
{
    double peak = 0;
    for (const auto& row : rows)
        peak = std::max(peak, row.used);
    return rows.empty() ? 0 : peak;
}

double AllowanceCycle::coverage(double tolerance) const
{
    if (rows.empty())
        return 0;
    const Date end = std::min(rows.back().time(), reset);
    if (!(end > start))
        return 0;
    double covered = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double gap = (rows[i].time() - rows[i - 1].time()).count();
        if (gap > 0 && gap <= tolerance)
            covered += gap;
    }
    return std::min(covered / (end - start).count(), 1.0);
}

bool AllowanceCycle::isComplete(Date now, double tolerance) const
{
    return reset <= now && !rows.empty() && (rows.front().time() - start).count() <= tolerance
        && (reset - rows.back().time()).count() <= tolerance && coverage(tolerance) >= 0.9;
}

namespace AllowanceAnalysis {

std::optional<double> windowLength(std::string_view window)
{
    return tallyvane::windowLength(window);
}

std::vector<AllowanceCycle> cycles(const std::vector<QuotaObservation>& rows)
{
    std::vector<AllowanceCycle> result;
    for (const auto& peak : QuotaHistory::resetPeaks(rows)) {
        const auto length = windowLength(peak.window);
        if (!length)
            continue;
        const Date start = peak.reset - Seconds(*length);
        std::vector<QuotaObservation> selected;
        for (const auto& row : rows) {
            if (row.provider == peak.provider && row.window == peak.window && row.confirmed && row.observedAt
                && isValidPercent(row.used) && row.reset && std::fabs((*row.reset - peak.reset).count()) <= 2
                && row.time() >= start && row.time() < peak.reset)
                selected.push_back(row);
        }
        if (selected.empty())
            continue;
        std::stable_sort(
            selected.begin(), selected.end(), [](const auto& a, const auto& b) { return a.time() < b.time(); });
        result.push_back({ peak.id(), peak.reset, start, std::move(selected) });
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.reset > b.reset; });
    return result;
}

std::optional<double> changeSincePrevious(
    const QuotaObservation& row, const std::vector<QuotaObservation>& rows, double maximumGap)
{
    const auto points = QuotaHistory::points(rows, maximumGap);
    const std::string id = row.id();
    const auto found = std::find_if(points.begin(), points.end(), [&](const auto& point) { return point.id() == id; });
    if (found == points.end() || found == points.begin())
        return std::nullopt;
    for (auto it = std::make_reverse_iterator(found); it != points.rend(); ++it) {
        if (it->row.provider != row.provider || it->row.window != row.window)
            continue;
        if (it->run == found->run && row.time() > it->row.time())
            return row.used - it->row.used;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace AllowanceAnalysis

} // namespace tallyvane
