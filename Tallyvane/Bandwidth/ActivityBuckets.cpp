/*
 * Keeps a list of per-application buckets that snapshots share, copying it only when a change
 * comes while a snapshot is held. New bytes join at the tail, expired buckets leave from the
 * front, and a compaction rewrites from the settled position on. m_sorted and m_settledBefore
 * decide how much can be found by search or left alone. m_revision tells a reader with running
 * sums which of its positions still hold.
 */
#include "Tallyvane/Bandwidth/ActivityBuckets.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "BandwidthCore/ActivityHistory.h"
#include "BandwidthCore/Retention.h"

namespace tallyvane {

namespace {

// A binary search, so the list must be in time order; callers check m_sorted first or pass a part
// that is ordered.
auto atOrAfter(std::vector<ActivityBucket>& list, Date since)
{
    return std::lower_bound(
        list.begin(), list.end(), since, [](const ActivityBucket& bucket, Date date) { return bucket.minute < date; });
}

// Where a list saved after a compaction is settled: every hour before the one a day before its
// newest bucket was merged when it was saved. None unless the buckets before it really are one
// per application and whole hour, as a compaction leaves them.
std::optional<Date> settledWhenSaved(std::vector<ActivityBucket>& list)
{
    if (list.empty())
        return std::nullopt;
    // With a newest bucket at 14:37 on Tuesday, the settled hours are those before 14:00 on
    // Monday.
    const Date settled = Retention::hourStart(Retention::hourNumber(list.back().minute - Seconds(86'400.0)));
    const auto end = atOrAfter(list, settled);
    // The views point into the ids of the list, which stays unchanged while this runs.
    std::unordered_set<std::string_view> keysOfHour;
    for (auto bucket = list.begin(); bucket != end; ++bucket) {
        if (bucket->minute != Retention::hourStart(Retention::hourNumber(bucket->minute)))
            return std::nullopt;
        // The list is in time order, so once the hour changes no earlier hour returns and its keys
        // can go.
        if (bucket != list.begin() && std::prev(bucket)->minute != bucket->minute)
            keysOfHour.clear();
        if (!keysOfHour.insert(bucket->id).second)
            return std::nullopt;
    }
    return settled;
}

} // namespace

// Call this before changing the list, and take iterators only afterwards: a copy leaves the older
// ones pointing into the snapshot.
std::vector<ActivityBucket>& ActivityBuckets::mutableList()
{
    if (m_list.use_count() > 1) {
        m_list = std::make_shared<std::vector<ActivityBucket>>(*m_list);
    } else {
        // The writer's release of its snapshot happens before anything changes here.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *m_list;
}

// Positions restart at 0 under a new layout number. Set m_sorted and m_settledBefore first,
// because settledIndex() reads both.
void ActivityBuckets::relayout()
{
    m_revision = { m_revision.layout + 1, 0, 0, 0, settledIndex() };
}

// The position of the first bucket a compaction would rewrite.
std::size_t ActivityBuckets::settledIndex() const
{
    // Index 0 makes the next compaction rewrite the whole list.
    if (!m_sorted || !m_settledBefore)
        return 0;
    return firstAtOrAfter(*m_settledBefore);
}

void ActivityBuckets::assign(std::vector<ActivityBucket> buckets)
{
    m_list = std::make_shared<std::vector<ActivityBucket>>(std::move(buckets));
    m_sorted = std::is_sorted(m_list->begin(), m_list->end(),
        [](const ActivityBucket& a, const ActivityBucket& b) { return a.minute < b.minute; });
    // A file this store saved needs only its last day compacted; anything else is compacted whole.
    m_settledBefore = m_sorted ? settledWhenSaved(*m_list) : std::nullopt;
    relayout();
}

void ActivityBuckets::clear()
{
    m_list = std::make_shared<std::vector<ActivityBucket>>();
    m_sorted = true;
    m_settledBefore.reset();
    relayout();
}

void ActivityBuckets::dropBefore(Date cutoff)
{
    // In a sorted list the front is the oldest bucket, so one look avoids copying a shared list
    // for nothing.
    if (m_list->empty() || !(m_list->front().minute < cutoff))
        return;
    auto& list = mutableList();
    if (m_sorted) {
        const auto end = atOrAfter(list, cutoff);
        // Counting the dropped buckets keeps positions valid: a bucket's position is its index
        // plus this count.
        m_revision.dropped += static_cast<std::size_t>(end - list.begin());
        list.erase(list.begin(), end);
    } else {
        // Buckets may leave from the middle here, which a count cannot express, so a new layout
        // begins.
        std::erase_if(list, [&](const ActivityBucket& bucket) { return bucket.minute < cutoff; });
        relayout();
    }
}

void ActivityBuckets::add(Date minute, const std::string& key, const std::string& name, std::int32_t pid,
    std::int64_t download, std::int64_t upload)
{
    auto& list = mutableList();
    // Searches back from the tail and stops at the key or at another minute, so only the newest
    // minute's run is read.
    auto found = std::find_if(list.rbegin(), list.rend(),
        [&](const ActivityBucket& bucket) { return bucket.minute != minute || bucket.id == key; });
    if (found != list.rend() && found->minute == minute) {
        found->download = Retention::saturatingAdd(found->download, download);
        found->upload = Retention::saturatingAdd(found->upload, upload);
        return;
    }
    // Taken before the append, after which back() would be the new bucket itself.
    const bool outOfOrder = !list.empty() && minute < list.back().minute; // the clock went back
    list.push_back({ minute, key, name, pid, download, upload });
    if (outOfOrder) {
        m_sorted = false;
        relayout();
    }
}

void ActivityBuckets::compact(int retentionDays, Date now)
{
    // An index, unlike an iterator, survives the copy mutableList() may make.
    const std::size_t settled = settledIndex();
    auto& list = mutableList();
    // Must precede the growth of `dropped`. With 40 dropped and index 100 this is position 140; if
    // 10 more expire, index 90 is still position 140.
    m_revision.rewrittenFrom = m_revision.dropped + settled;
    ++m_revision.compactions;
    std::vector<ActivityBucket> recent(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(settled)),
        std::make_move_iterator(list.end()));
    list.resize(settled);
    auto merged = ActivityHistory::compact(recent, retentionDays, now);
    // Only the settled part is in the list at this moment; the rest got the same retention in
    // ActivityHistory::compact.
    const auto expired = atOrAfter(list, Retention::cutoff(retentionDays, now));
    m_revision.dropped += static_cast<std::size_t>(expired - list.begin());
    list.erase(list.begin(), expired);
    list.insert(list.end(), std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
    m_sorted = true;
    m_settledBefore = Retention::hourStart(Retention::hourNumber(now - Seconds(86'400.0)));
    // Needs the new m_sorted and m_settledBefore, which settledIndex() reads.
    m_revision.settledAt = m_revision.dropped + settledIndex();
}

// Returns an index into the present list, not a revision position. At 0 for an unsorted list the
// caller must test each bucket's minute itself.
std::size_t ActivityBuckets::firstAtOrAfter(Date since) const
{
    if (!m_sorted)
        return 0;
    return static_cast<std::size_t>(std::lower_bound(m_list->begin(), m_list->end(), since,
                                        [](const ActivityBucket& bucket, Date date) { return bucket.minute < date; })
        - m_list->begin());
}

} // namespace tallyvane
