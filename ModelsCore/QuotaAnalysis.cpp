/*
 * Trims a list of quota observations to a recent, bounded set and measures how far use runs ahead
 * of or behind the clock. The two functions are independent and keep no state.
 */
#include "ModelsCore/QuotaAnalysis.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tallyvane::QuotaAnalysis {

std::vector<QuotaObservation> recentRows(const std::vector<QuotaObservation>& rows, Date now)
{
    const Date cutoff = now - Seconds(kRecentSeconds);
    std::unordered_set<std::string> seen;
    std::vector<QuotaObservation> kept;
    for (const auto& row : rows) {
        // The identity is recorded last, so a row that is too old or invalid does not block a
        // later good row with the same identity.
        if (row.fetchedAt >= cutoff && isValidPercent(row.used) && seen.insert(row.id()).second)
            kept.push_back(row);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.fetchedAt < b.fetchedAt; });
    if (kept.size() > kMaximumRows)
        kept.erase(kept.begin(), kept.end() - std::ptrdiff_t(kMaximumRows));
    return kept;
}

std::optional<double> paceDifference(const QuotaObservation& row, Date now)
{
    if (!row.confirmed || !row.reset || !(*row.reset > now))
        return std::nullopt;
    const auto length = windowLength(row.window);
    if (!length)
        return std::nullopt;
    const Date start = *row.reset - Seconds(*length);
    // With five-hour window and one hour left, 4/5 of the window has passed; 90 percent used then
    // gives 90 - 80 = +10. A reset further away than the window's length gives a negative fraction
    // and no value.
    const double fraction = (now - start).count() / *length;
    if (!(fraction >= 0 && fraction <= 1))
        return std::nullopt;
    return row.used - 100 * fraction;
}

} // namespace tallyvane::QuotaAnalysis
