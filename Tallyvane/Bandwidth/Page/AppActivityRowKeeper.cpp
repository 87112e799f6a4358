#include "Tallyvane/Bandwidth/Page/AppActivityRowKeeper.h"

#include <algorithm>

#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"

namespace tallyvane {

std::vector<AppBandwidth> AppActivityRowKeeper::rows(
    const ActivityBuckets& buckets, Date start, Date end, bool groupApps, bool hideSystemServices)
{
    const auto& list = buckets.list();
    if (!buckets.sorted()) {
        m_kept = false;
        return AppActivityRows::build(list, false, start, end, groupApps, hideSystemServices);
    }
    const auto& revision = buckets.revision();
    const auto at = [&](std::size_t position) -> const ActivityBucket& { return list[position - revision.dropped]; };
    const auto positionOf = [&](const ActivityBucket* bucket) {
        return revision.dropped + static_cast<std::size_t>(bucket - list.data());
    };
    const auto span = AppActivityRows::span(list, true, start, end);
    const std::size_t spanBegin = positionOf(span.begin);
    const std::size_t spanEnd = positionOf(span.end);

    if (!reusable(revision, start, end, spanBegin)) {
        m_settled = {};
        m_recent = {};
        m_spanBegin = m_settledEnd = m_foldedEnd = spanBegin;
        m_start = start;
        m_kept = true;
    } else if (revision.compactions != m_seen.compactions && revision.rewrittenFrom < m_foldedEnd) {
        // The save's compaction moved the buckets after the settled sums. Their sums stand when it
        // only merged hours of them (nothing expired among them and none of the buckets not yet
        // folded joined an hour of them); then only the position where folding goes on moves.
        const std::size_t survivors = revision.dropped + list.size();
        const bool noneExpired = revision.rewrittenFrom > revision.dropped;
        // The compaction merged only buckets older than a day before its clock, which ends within
        // the hour after the hour it settled, and the bucket at settledAt is in or after that hour.
        const bool noneJoined
            = revision.settledAt < survivors && at(revision.settledAt).minute + Seconds(3'600.0) <= m_foldedBefore;
        if (noneExpired && noneJoined) {
            const auto from = list.begin() + static_cast<std::ptrdiff_t>(m_settledEnd - revision.dropped);
            const auto next = std::lower_bound(from, list.end(), m_foldedBefore,
                [](const ActivityBucket& bucket, Date time) { return bucket.minute < time; });
            m_foldedEnd = revision.dropped + static_cast<std::size_t>(next - list.begin());
        } else {
            m_recent = {};
            m_foldedEnd = m_settledEnd;
        }
    }
    m_seen = revision;
    m_end = end;

    // The newest minute's buckets still grow: they join this result only.
    const Date newest = list.empty() ? end : list.back().minute;
    const auto growing = std::lower_bound(
        span.begin, span.end, newest, [](const ActivityBucket& bucket, Date time) { return bucket.minute < time; });
    const std::size_t stable = positionOf(growing);
    if (m_foldedEnd == m_settledEnd) {
        for (const auto settledEnd = std::min(stable, revision.settledAt); m_settledEnd < settledEnd; ++m_settledEnd)
            m_settled.add(at(m_settledEnd));
        m_foldedEnd = m_settledEnd;
    }
    for (; m_foldedEnd < stable; ++m_foldedEnd)
        m_recent.add(at(m_foldedEnd));
    m_foldedBefore = std::min(newest, end);

    AppRowFold result = m_settled;
    for (const auto& row : m_recent.rows())
        result.add(row);
    for (auto position = m_foldedEnd; position < spanEnd; ++position)
        result.add(at(position));
    return AppActivityRows::finish(result.take(), groupApps, hideSystemServices);
}

// Whether the kept sums still hold: the same buckets in the same places (appended to, dropped
// before the range, or rewritten by at most one compaction after the settled sums), the same
// start and an end no earlier.
bool AppActivityRowKeeper::reusable(
    const ActivityBuckets::Revision& revision, Date start, Date end, std::size_t spanBegin) const
{
    if (!m_kept || revision.layout != m_seen.layout || start != m_start || end < m_end || spanBegin != m_spanBegin)
        return false;
    const auto compactions = revision.compactions - m_seen.compactions;
    return compactions == 0 || (compactions == 1 && revision.rewrittenFrom >= m_settledEnd);
}

} // namespace tallyvane
