#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/ActivityBucket.h"

namespace tallyvane {

// The store's per-application buckets. They arrive in time order and stay in it, so a period is a
// binary search away; compaction leaves the hours an earlier compaction already merged as they are
// and merges only the rest; the writer gets a shared snapshot, which a later change copies only
// while the writer still holds it. The result is always that of ActivityHistory::compact over the
// whole list. Main thread only; snapshots may be read on any thread.
class ActivityBuckets {
public:
    const std::vector<ActivityBucket>& list() const { return *m_list; }
    std::shared_ptr<const std::vector<ActivityBucket>> snapshot() const { return m_list; }

    // Buckets as loaded: a list in time order whose hours before its last day are merged, as
    // saving leaves it, is compacted from there on; anything else whole at the next compact().
    void assign(std::vector<ActivityBucket> buckets);
    void clear();
    // Drops the buckets before `cutoff`.
    void dropBefore(Date cutoff);
    // Adds the bytes to the key's bucket of `minute`, or appends one.
    void add(Date minute, const std::string& key, const std::string& name, std::int32_t pid, std::int64_t download,
        std::int64_t upload);
    void compact(int retentionDays, Date now);
    // Whether the list is known to be in time order (always after a compaction).
    bool sorted() const { return m_sorted; }
    // The index of the first bucket at or after `since` (0 while the order is unknown).
    std::size_t firstAtOrAfter(Date since) const;

    // How the list changed since an earlier look, for a reader that keeps sums over it. While
    // `layout` stays the same, buckets were only appended, the newest minute's buckets grown,
    // buckets dropped from the front (`dropped` counts them) and compactions (`compactions` counts
    // them) rewritten from a position on. Positions count from the layout's first bucket, dropped
    // ones included, so they stay put while the front is dropped.
    struct Revision {
        std::uint64_t layout = 0;
        std::uint64_t compactions = 0;
        std::size_t dropped = 0;
        // Where the latest compaction began rewriting; the buckets before it stayed as they were.
        std::size_t rewrittenFrom = 0;
        // Where the next compaction begins rewriting unless the clock goes back.
        std::size_t settledAt = 0;
    };
    const Revision& revision() const { return m_revision; }

private:
    std::vector<ActivityBucket>& mutableList();
    void relayout();
    std::size_t settledIndex() const;

    std::shared_ptr<std::vector<ActivityBucket>> m_list = std::make_shared<std::vector<ActivityBucket>>();
    bool m_sorted = true;
    // Buckets before this hour are merged hourly and no later bucket can join their hours.
    std::optional<Date> m_settledBefore;
    Revision m_revision;
};

} // namespace tallyvane
