#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "BandwidthCore/AppBandwidth.h"

// Folds helper processes into their application: process names become family names and display
// names, and the rows of one family become one row. Pure; any thread.
namespace tallyvane::AppGrouper {

inline constexpr std::string_view systemServices = "System Services";

// System Services for the service managers and schedulers named whole (systemd, cron), else the
// first fixed family whose marker the lower-cased name contains (the system's daemons, the
// desktop session's services, kernel threads), else the name up to its first " Helper"
// (case-sensitive), else the name itself. WebKit's helper processes carry the name of the
// application that started them (the traffic source names them so), never a family of their own.
std::string family(std::string_view processName);
// A row's family: System Services for a process that ran as a daemon (its unit tells, never its
// name), else the family of its process name.
std::string family(const AppBandwidth& row);

// The family's fixed spelling, else the family without any " Helper".
std::string displayName(std::string_view processName);

// One row per family (of the row, so a daemon never shares a row with a user's process of its
// name): its id is the family name, its process names sorted and joined with ", ", its pid the
// first member's, its place a daemon's when a member's is, with the first application a member
// names, its rates and byte counts the members' sums. Sorted by combined rate, highest first.
std::vector<AppBandwidth> group(const std::vector<AppBandwidth>& rows);

} // namespace tallyvane::AppGrouper
