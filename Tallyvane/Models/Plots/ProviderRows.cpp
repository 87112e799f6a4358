/*
 * Selects a provider's rows by comparing the stored provider text with the kind's display name,
 * scanning the whole list and returning copies. The fetch-based functions need two steps: one scan
 * finds a fetch time, and another gathers the rows whose time equals it exactly.
 */
#include "Tallyvane/Models/Plots/ProviderRows.h"

#include <optional>

namespace tallyvane::ProviderRows {

namespace {

// The newest fetch time of the kind strictly before `before` (any when none is given).
std::optional<Date> newestFetch(
    const UsageRecorder::RowList& rows, const std::string& name, std::optional<Date> before)
{
    // Stays empty when no row matches, and the callers then return an empty result.
    std::optional<Date> newest;
    for (const auto& row : rows)
        if (row.provider == name && (!before || row.fetchedAt < *before) && (!newest || row.fetchedAt > *newest))
            newest = row.fetchedAt;
    return newest;
}

} // namespace

std::vector<QuotaObservation> of(const UsageRecorder::RowList& rows, const ModelKind& kind, Date from, Date to)
{
    const std::string name = kind.displayName();
    std::vector<QuotaObservation> result;
    for (const auto& row : rows)
        if (row.provider == name && row.time() >= from && row.time() <= to)
            result.push_back(row);
    return result;
}

std::vector<QuotaObservation> latestFetch(const UsageRecorder::RowList& rows, const ModelKind& kind)
{
    const std::string name = kind.displayName();
    std::vector<QuotaObservation> result;
    const auto newest = newestFetch(rows, name, std::nullopt);
    for (const auto& row : rows)
        if (newest && row.provider == name && row.fetchedAt == *newest)
            result.push_back(row);
    return result;
}

std::set<std::string> earlierWindows(const UsageRecorder::RowList& rows, const ModelKind& kind)
{
    const std::string name = kind.displayName();
    std::set<std::string> windows;
    const auto newest = newestFetch(rows, name, std::nullopt);
    // The strict bound skips rows that share the newest time: with fetches at 10, 20 and 20, the
    // newest is 20 and the earlier one 10. With a single fetch there is no earlier one.
    const auto earlier = newest ? newestFetch(rows, name, newest) : std::nullopt;
    for (const auto& row : rows)
        if (earlier && row.provider == name && row.fetchedAt == *earlier)
            windows.insert(row.window);
    return windows;
}

} // namespace tallyvane::ProviderRows
