#pragma once

#include <optional>
#include <vector>

#include "ModelsCore/QuotaObservation.h"

namespace tallyvane::QuotaAnalysis {

inline constexpr double kRecentSeconds = 2'592'000; // 30 days
inline constexpr std::size_t kMaximumRows = 50'000;

// The rows worth keeping, oldest fetch first: fetched within 30 days of `now`, with a valid
// percentage, one per identity (the first in input order wins), at most the newest 50,000.
std::vector<QuotaObservation> recentRows(const std::vector<QuotaObservation>& rows, Date now);

// Percentage points by which a confirmed row is ahead (+) or behind (-) an even pace through its
// running weekly or five-hour window; none otherwise.
std::optional<double> paceDifference(const QuotaObservation& row, Date now);

} // namespace tallyvane::QuotaAnalysis
