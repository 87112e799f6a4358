#pragma once

#include <vector>

#include "BandwidthCore/ActivityBucket.h"

namespace tallyvane::ActivityHistory {

// Drops buckets older than the retention (90 days for exactly 90, else 30) and merges each
// process's buckets older than exactly 24 hours into one bucket per UTC hour; sorted by minute.
std::vector<ActivityBucket> compact(const std::vector<ActivityBucket>& buckets, int retentionDays, Date now);

} // namespace tallyvane::ActivityHistory
