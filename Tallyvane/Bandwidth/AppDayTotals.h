#pragma once

#include <cstdint>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"
#include "Tallyvane/Bandwidth/ActivityBuckets.h"
#include "Tallyvane/Bandwidth/AppRowFold.h"

namespace tallyvane {

// The store's per-application sums over the last day, taken on every pass of the sampler. The
// sums of whole minutes are kept between passes: a pass folds the minutes that closed since and
// takes off those the moving start left behind, and adds the newest minute (which still grows) to
// its result alone. Anything else (a compaction, a new list, the clock going back, an unsorted
// list) folds the day again. Every id's sums equal a fold of the buckets at or after `since`; an
// id whose buckets all left stays with zero sums. Main thread.
class AppDayTotals {
public:
    // The sums of the buckets at or after `since`; `newest` is the minute still being added to.
    std::vector<AppBandwidth> rows(const ActivityBuckets& buckets, Date since, Date newest);

private:
    bool reusable(const ActivityBuckets& buckets, Date since, Date newest) const;

    bool m_kept = false;
    std::uint64_t m_layout = 0;
    std::uint64_t m_compactions = 0;
    Date m_since;
    Date m_newest;
    // Positions as the revision counts them: m_settled sums [m_from, m_to).
    std::size_t m_from = 0;
    std::size_t m_to = 0;
    AppRowFold m_settled;
};

} // namespace tallyvane
