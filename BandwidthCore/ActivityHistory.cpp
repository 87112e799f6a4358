/*
 * Thins stored traffic in one pass over the buckets. Those before the cutoff are dropped, those of
 * the last 24 hours are copied unchanged, and the rest are summed per hour and id. The two kept
 * sets are then joined and sorted by minute.
 */
#include "BandwidthCore/ActivityHistory.h"

#include <algorithm>
#include <map>
#include <utility>

#include "BandwidthCore/Retention.h"

namespace tallyvane::ActivityHistory {

std::vector<ActivityBucket> compact(const std::vector<ActivityBucket>& buckets, int retentionDays, Date now)
{
    const Date cutoff = Retention::cutoff(retentionDays, now);
    // Not rounded to the hour: the hour holding it is split until the next compaction.
    const Date boundary = now - Seconds(86'400.0);

    std::vector<ActivityBucket> result;
    std::vector<ActivityBucket> merged;
    std::map<std::pair<double, std::string>, std::size_t> groups;
    for (const auto& bucket : buckets) {
        if (bucket.minute < cutoff)
            continue;
        if (bucket.minute >= boundary) {
            result.push_back(bucket);
            continue;
        }
        const double hour = Retention::hourNumber(bucket.minute);
        // The map holds an index into merged, not a pointer, because push_back may move the
        // elements. For a new group, merged.size() is the index the bucket is about to get.
        const auto [group, isNew] = groups.try_emplace({ hour, bucket.id }, merged.size());
        if (isNew) {
            // The first bucket of a group supplies name and pid; later ones add only their bytes.
            merged.push_back(bucket);
            merged.back().minute = Retention::hourStart(hour);
        } else {
            auto& target = merged[group->second];
            target.download = Retention::saturatingAdd(target.download, bucket.download);
            target.upload = Retention::saturatingAdd(target.upload, bucket.upload);
        }
    }
    result.insert(result.end(), merged.begin(), merged.end());
    // Needed because the recent buckets were put ahead of the older, merged ones.
    std::stable_sort(result.begin(), result.end(),
        [](const ActivityBucket& a, const ActivityBucket& b) { return a.minute < b.minute; });
    return result;
}

} // namespace tallyvane::ActivityHistory
