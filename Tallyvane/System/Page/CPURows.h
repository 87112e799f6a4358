#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/ProcessUsageArchive.h"
#include "MeterCore/ProcessUsageSnapshot.h"
#include "Tallyvane/System/Page/PeriodSummaries.h"

namespace tallyvane {

// One application's row of the CPU section, in percent of one core; identified by `name`.
struct CPURow {
    std::string name;
    double cpu = 0;
    double peak = 0;
    std::optional<std::string> top; // the busiest process, "node 35%"; none for archive periods

    bool operator==(const CPURow&) const = default;
};

// One band value of the per-app CPU chart, in cores.
struct CPUPoint {
    Date time;
    std::string name; // "Other" sums the applications without a band of their own
    double cores = 0;

    bool operator==(const CPUPoint&) const = default;
};

// The rows, named applications and chart series of the CPU section. Pure.
namespace CPURows {

inline constexpr const char* kSystemTop = "Display server and other system processes";
inline constexpr const char* kShortLivedTop = "Processes that started and ended between samples";
inline constexpr const char* kOutsideTop = "The host's and other containers' processes, not visible from here";
inline constexpr const char* kOther = "Other";

// The rows of one snapshot, busiest first: the unattributed CPU joins the system's row (or makes
// one) unless the snapshot has footprints, where from 1 % on it is the short-lived processes' row.
// Inside a PID namespace (`partialTable`) that row is "Outside this container".
std::vector<CPURow> fromSnapshot(
    const std::vector<AppUsage>& apps, bool hasFootprints, double unattributed, bool partialTable = false);
// The rows of archive totals, busiest first, the unattributed share folded into the system's row.
std::vector<CPURow> fromSummaries(const PeriodSummaries::Summary& summaries);
// The live rows: the latest snapshot's, each with the highest CPU its name reached in `live`.
std::vector<CPURow> live(
    const std::optional<ProcessUsageSnapshot>& latest, const std::vector<ProcessUsageSnapshot>& live);
// The names of the first seven rows at 3 % or more, in row order.
std::vector<std::string> namedApps(const std::vector<CPURow>& rows);

// The live series: one time step per live snapshot, its unattributed CPU counted as the system's.
std::vector<CPUPoint> liveSeries(const std::vector<ProcessUsageSnapshot>& live, const std::vector<std::string>& named);
// The archive series: one time step per bucket from `start` on.
std::vector<CPUPoint> archiveSeries(
    const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named);

} // namespace CPURows

} // namespace tallyvane
