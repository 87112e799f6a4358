#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"

// Folds helper processes into their application: process names become family names and display
// names, and the rows of one family become one row. Pure; any thread.
namespace tallyvane::AppGrouper {

inline constexpr std::string_view safari = "Safari";
inline constexpr std::string_view xcode = "Xcode";
inline constexpr std::string_view systemServices = "System Services";

// The first fixed family whose marker the lower-cased name contains, else the name up to its
// first " Helper" (case-sensitive), else the name itself.
std::string family(std::string_view processName);

// The family's fixed spelling, else the family without any " Helper".
std::string displayName(std::string_view processName);

// One row per family: its id is the family name, its process names sorted and joined with ", ",
// its pid the first member's, its rates and byte counts the members' sums. Sorted by combined
// rate, highest first.
std::vector<AppBandwidth> group(const std::vector<AppBandwidth>& rows);

} // namespace tallyvane::AppGrouper
