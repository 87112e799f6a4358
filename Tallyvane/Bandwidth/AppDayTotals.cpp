/*
 * Sums the buckets from a moving start to the end of the list without folding the whole period
 * each time. Closed minutes stay summed in m_settled between calls, and rows() takes off what the
 * start passed, adds what closed since, and puts the open minute on a copy. The revision of the
 * buckets decides whether the kept sums can be used again.
 */
#include "Tallyvane/Bandwidth/AppDayTotals.h"

#include <algorithm>
#include <limits>

namespace tallyvane {

namespace {

// A sum at a limit was clamped: taking bytes off it would not give the fold's sum.
bool clamped(const std::vector<AppBandwidth>& rows)
{
    constexpr auto high = std::numeric_limits<std::int64_t>::max();
    constexpr auto low = std::numeric_limits<std::int64_t>::min();
    return std::any_of(rows.begin(), rows.end(), [](const AppBandwidth& row) {
        return row.download24h == high || row.download24h == low || row.upload24h == high || row.upload24h == low;
    });
}

} // namespace

// The last test makes sure the buckets still to be subtracted are in the list: those below
// `dropped` can no longer be read.
bool AppDayTotals::reusable(const ActivityBuckets& buckets, Date since, Date newest) const
{
    const auto& revision = buckets.revision();
    return m_kept && revision.layout == m_layout && revision.compactions == m_compactions && !(since < m_since)
        && !(newest < m_newest) && revision.dropped <= m_from;
}

std::vector<AppBandwidth> AppDayTotals::rows(const ActivityBuckets& buckets, Date since, Date newest)
{
    const auto& list = buckets.list();
    if (!buckets.sorted()) {
        m_kept = false;
        AppRowFold fold;
        for (const auto& bucket : list)
            if (!(bucket.minute < since))
                fold.add(bucket);
        return fold.take();
    }
    const auto& revision = buckets.revision();
    const std::size_t dropped = revision.dropped;
    const std::size_t begin = buckets.firstAtOrAfter(since) + dropped;
    // Never below `begin`, even if `since` lies after `newest`, so the open part starts within the
    // period.
    const std::size_t settledEnd = std::max(begin, buckets.firstAtOrAfter(newest) + dropped);
    if (!reusable(buckets, since, newest)) {
        m_settled = AppRowFold();
        m_from = m_to = begin;
    }
    // The minutes the start left behind, then those that closed since the last pass.
    for (std::size_t at = m_from; at < std::min(begin, m_to); ++at)
        m_settled.subtract(list[at - dropped]);
    m_from = std::max(m_from, begin);
    m_to = std::max(m_to, m_from);
    for (; m_to < settledEnd; ++m_to)
        m_settled.add(list[m_to - dropped]);
    // Clamped sums serve this pass but make the next one fold afresh.
    m_kept = !clamped(m_settled.rows());
    m_layout = revision.layout;
    m_compactions = revision.compactions;
    m_since = since;
    m_newest = newest;

    AppRowFold result = m_settled;
    for (std::size_t at = settledEnd - dropped; at < list.size(); ++at)
        result.add(list[at]);
    return result.take();
}

} // namespace tallyvane
