/*
 * Joins the weekly samples of two sources, the stored rows and a tool's ledger, into one series
 * per provider. An update filters the rows through add and then sorts them once; weekly merges in
 * the ledger's rates on demand and keeps the result. The merge relies on both series already being
 * in time order.
 */
#include "Tallyvane/Models/ModelSampleCache.h"

#include <algorithm>
#include <iterator>

#include "ModelsCore/AllowanceInsights.h"

namespace tallyvane {

namespace {

constexpr std::int64_t kWeekMinutes = 10'080;

bool sampledEarlier(const AllowanceSample& a, const AllowanceSample& b)
{
    return a.time < b.time;
}

} // namespace

void ModelSampleCache::add(const QuotaObservation& row)
{
    // The reset is tested first because the sample copies its value out of the optional.
    if (row.confirmed && row.reset && isWeeklyLabel(row.window))
        m_observed[row.provider].push_back({ row.time(), row.used, *row.reset });
}

void ModelSampleCache::sortObserved()
{
    for (auto& [provider, samples] : m_observed)
        std::stable_sort(samples.begin(), samples.end(), sampledEarlier);
}

const ModelSampleCache::Weekly& ModelSampleCache::weekly(
    const std::string& provider, const std::shared_ptr<const LocalUsageHourIndex>& ledger)
{
    const auto cached = m_entries.find(provider);
    // Two null ledgers are equal, so a provider without a ledger is kept as well.
    if (cached != m_entries.end() && cached->second.ledger == ledger)
        return cached->second.weekly;

    Weekly weekly;
    std::vector<AllowanceSample> logged;
    if (ledger) {
        for (const auto& rate : ledger->sortedRates())
            if (rate.windowMinutes == kWeekMinutes)
                logged.push_back({ rate.time, rate.used, rate.reset });
        std::stable_sort(logged.begin(), logged.end(), sampledEarlier);
    }
    const auto observed = m_observed.find(provider);
    const auto none = std::vector<AllowanceSample> {};
    const auto& own = observed == m_observed.end() ? none : observed->second;
    weekly.samples.reserve(own.size() + logged.size());
    // On equal times the first range goes first: rows at 100 and 200 with rates at 100 and 150
    // give row 100, rate 100, rate 150, row 200.
    std::merge(
        own.begin(), own.end(), logged.begin(), logged.end(), std::back_inserter(weekly.samples), sampledEarlier);
    weekly.cycles = AllowanceInsights::cycleSummaries(weekly.samples, kWeeklyWindowSeconds);
    // Map entries stay in place when others are added. The returned reference lasts until an
    // update with another version, and its content changes when the same provider is asked for
    // with another ledger.
    auto& entry = m_entries[provider];
    entry = { ledger, std::move(weekly) };
    return entry.weekly;
}

} // namespace tallyvane
