/*
 * Rebuilds allowance cycles from stored quota observations and measures how closely each was
 * observed. cycles() takes the reset peaks from QuotaHistory and gathers around each the confirmed
 * rows of the same provider and window whose reset agrees within two seconds. The cycle's own
 * methods then rely on those rows being in ascending time. changeSincePrevious() works separately,
 * on the points and runs that QuotaHistory derives from the same kind of rows.
 */
#include "ModelsCore/AllowanceAnalysis.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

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
    // The span ends at the last reading, so a cycle still running isn't marked down for its
    // future. Time before the first reading does count as uncovered.
    const Date end = std::min(rows.back().time(), reset);
    if (!(end > start))
        return 0;
    double covered = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double gap = (rows[i].time() - rows[i - 1].time()).count();
        // A longer gap adds nothing, not even a part. With a start at 0, readings at 0, 600, 1,200
        // and 3,000 s and a tolerance of 900, 1,200 of 3,000 s are covered, giving 0.4.
        if (gap > 0 && gap <= tolerance)
            covered += gap;
    }
    return std::min(covered / (end - start).count(), 1.0);
}

bool AllowanceCycle::isComplete(Date now, double tolerance) const
{
    // coverage() can't notice a missing end, because its span stops at the last reading, so the
    // distance to the reset is tested separately.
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
    // The qualifying rows of each provider window, ordered by reset (then by position in `rows`),
    // so each peak takes its rows from one narrow range instead of scanning every row.
    std::map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>> byWindow;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // A NaN reset would break the ordering that the sort and the binary search below depend
        // on. The map keys are views into `rows`, which must stay unchanged while the map is used.
        if (row.confirmed && row.observedAt && isValidPercent(row.used) && row.reset
            && !std::isnan(unixSeconds(*row.reset)))
            byWindow[{ row.provider, row.window }].push_back(i);
    }
    for (auto& [window, indices] : byWindow)
        std::stable_sort(indices.begin(), indices.end(),
            [&](std::size_t a, std::size_t b) { return *rows[a].reset < *rows[b].reset; });

    std::vector<AllowanceCycle> result;
    for (const auto& peak : QuotaHistory::resetPeaks(rows)) {
        const auto length = windowLength(peak.window);
        const auto window = byWindow.find({ peak.provider, peak.window });
        if (!length || window == byWindow.end())
            continue;
        const Date start = peak.reset - Seconds(*length);
        const auto offset = [&](std::size_t index) { return (*rows[index].reset - peak.reset).count(); };
        const auto& indices = window->second;
        // Binary search for the first row at most 2 s before the peak's reset; it works only
        // because the indices are sorted by reset. For a reset at 1,000 s the loop takes rows with
        // resets from 998 to 1,002.
        auto it = std::partition_point(
            indices.begin(), indices.end(), [&](std::size_t index) { return offset(index) < -2; });
        std::vector<std::size_t> chosen;
        for (; it != indices.end() && offset(*it) <= 2; ++it) {
            const Date time = rows[*it].time();
            if (time >= start && time < peak.reset)
                chosen.push_back(*it);
        }
        if (chosen.empty())
            continue;
        // Time order, rows of one time in their order in `rows`.
        std::sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
            const Date ta = rows[a].time();
            const Date tb = rows[b].time();
            return ta != tb ? ta < tb : a < b;
        });
        std::vector<QuotaObservation> selected;
        selected.reserve(chosen.size());
        for (const std::size_t index : chosen)
            selected.push_back(rows[index]);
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
    // Walks back from the point just before the row. The nearest point of the same provider and
    // window decides alone: if it belongs to another run or isn't earlier, there is no change to
    // report and the search goes no further. The result is negative when use fell.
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
