#pragma once

#include <cstddef>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "MeterCore/Date.h"
#include "Tallyvane/Bandwidth/ActivityBuckets.h"
#include "Tallyvane/Bandwidth/AppRowFold.h"

namespace tallyvane {

// The bandwidth page's per-application rows, rebuilt every few seconds from the store's buckets.
// The sums of buckets already seen are kept, so a rebuild folds only the buckets that came since:
// those before the store's settled position survive its compactions, those after it are summed
// again after one, and the newest minute's (which still grow) are added to each result alone.
// The rows always equal AppActivityRows::build over the whole list. Main thread.
class AppActivityRowKeeper {
public:
    std::vector<AppBandwidth> rows(
        const ActivityBuckets& buckets, Date start, Date end, bool groupApps, bool hideSystemServices);

private:
    bool reusable(const ActivityBuckets::Revision& revision, Date start, Date end, std::size_t spanBegin) const;

    bool m_kept = false;
    ActivityBuckets::Revision m_seen;
    Date m_start;
    Date m_end;
    // Positions as the revision counts them: m_settled sums [m_spanBegin, m_settledEnd) and
    // m_recent [m_settledEnd, m_foldedEnd).
    std::size_t m_spanBegin = 0;
    std::size_t m_settledEnd = 0;
    std::size_t m_foldedEnd = 0;
    // The buckets folded so far are those before this minute from m_spanBegin on.
    Date m_foldedBefore;
    AppRowFold m_settled;
    AppRowFold m_recent;
};

} // namespace tallyvane
