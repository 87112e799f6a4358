#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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

// The chart's values time step by time step: a row of one value per name for each time, in cores.
// The series of a week holds a thousand steps: kept as rows, not as a point per value and name.
struct CPUSteps {
    std::vector<std::string> names; // the named applications, then "Other"
    std::vector<Date> times;
    std::vector<double> cores; // times.size() rows of names.size() values; NaN: the name has no value

    double at(std::size_t step, std::size_t name) const { return cores[step * names.size() + name]; }
    bool operator==(const CPUSteps&) const = default;
};

// The rows, named applications and chart series of the CPU section. Pure but for the cache.
namespace CPURows {

inline constexpr const char* kSystemTop = "Display server and other system processes";
inline constexpr const char* kShortLivedTop = "Processes that started and ended between samples";
inline constexpr const char* kOutsideTop = "The host's and other containers' processes, not visible from here";
inline constexpr const char* kOther = "Other";

// The rows of one snapshot, busiest first: the unattributed CPU joins the system's row (or makes
// one) unless the snapshot has footprints, where from 1 % on it is the short-lived processes' row.
// Inside a PID namespace (`partialTable`) that row is "Outside this container".
std::vector<CPURow> fromSnapshot(
    const std::vector<AppUsage>& apps, bool fromHelper, double unattributed, bool partialTable = false);
// The rows of archive totals, busiest first, the unattributed share folded into the system's row.
std::vector<CPURow> fromSummaries(const PeriodSummaries::Summary& summaries);
// The live rows: the latest snapshot's, each with the highest CPU its name reached in `live`.
std::vector<CPURow> live(
    const std::optional<ProcessUsageSnapshot>& latest, const std::vector<ProcessUsageSnapshot>& live);
// The names of the first seven rows at 3 % or more, in row order.
std::vector<std::string> namedApps(const std::vector<CPURow>& rows);

// The live series: one time step per live snapshot, its unattributed CPU counted as the system's.
CPUSteps liveSteps(const std::vector<ProcessUsageSnapshot>& live, const std::vector<std::string>& named);
std::vector<CPUPoint> liveSeries(const std::vector<ProcessUsageSnapshot>& live, const std::vector<std::string>& named);
// The archive series: one time step per bucket from `start` on.
CPUSteps archiveSteps(const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named);
std::vector<CPUPoint> archiveSeries(
    const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named);

// The points of steps, step by step, without the missing values; and back: names in the order
// they first appear, a step for each run of points at one time.
std::vector<CPUPoint> pointsOf(const CPUSteps& steps);
CPUSteps stepsOf(const std::vector<CPUPoint>& points);

// The archive series kept from one redraw to the next: only the archive's last bucket takes in
// readings, so a closed bucket's applications are read once, whichever of them are named, and a
// bucket opening or leaving the period reads one bucket.
class ArchiveStepCache {
public:
    // What archiveSteps gives.
    CPUSteps steps(const ProcessUsageArchive& archive, Date start, const std::vector<std::string>& named);
    // How many buckets the last call worked out from their applications (tests and benchmarks).
    int bucketsSummed() const { return m_bucketsSummed; }

private:
    // A closed bucket's average CPU of each application by the number of its name, in name order.
    struct Row {
        Date start;
        std::int64_t snapshots = 0; // of the bucket when its row was made
        std::vector<std::pair<std::uint32_t, double>> apps;
        double unattributed = 0;
    };
    Row row(const ProcessUsageArchive::Bucket& bucket);
    std::unordered_map<std::string, std::uint32_t> m_ids; // names by number, so a row needs no text
    std::vector<Row> m_closed; // in the archive's order
    int m_bucketsSummed = 0;
};

} // namespace CPURows

} // namespace tallyvane
