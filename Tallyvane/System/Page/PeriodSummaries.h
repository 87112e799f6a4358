#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "Tallyvane/System/Page/SystemPeriod.h"

namespace tallyvane {

// The totals of the archive's closed buckets in blocks of six hours, kept from one redraw to the
// next: a bucket that opens or leaves the week then sums one block's buckets and the blocks'
// totals, not the week's thousand buckets. Only the archive's last bucket takes in readings; a
// block is summed again when its buckets differ from those it was summed from.
class BucketBlockTotals {
public:
    static constexpr double kBlockSeconds = 6 * 3600;
    using Summary = std::map<std::string, ProcessUsageArchive::Entry>;

    // What archive.summaries(start, Date::max()) gives, up to the order of the additions.
    Summary summaries(const ProcessUsageArchive& archive, Date start);
    // How many blocks the last call summed from their buckets (tests and benchmarks).
    int blocksSummed() const { return m_blocksSummed; }

private:
    struct Totals {
        std::unordered_map<std::string, ProcessUsageArchive::Entry> apps;
        ProcessUsageArchive::Entry unattributed;
        std::int64_t snapshots = 0;
        void add(const ProcessUsageArchive::Bucket& bucket);
    };
    struct Block {
        std::vector<double> starts; // of the buckets it was summed from, in the archive's order
        Totals totals;
    };
    std::map<std::int64_t, Block> m_blocks;
    int m_blocksSummed = 0;
};

// The per-application archive's totals of a period, computed at most once per period for one
// redraw: the memory and CPU sections share them when their periods agree.
class PeriodSummaries {
public:
    using Summary = BucketBlockTotals::Summary;

    // `blocks`, when given, keeps the closed buckets' totals across redraws.
    PeriodSummaries(
        const ProcessUsageArchive& archive, Date now, Calendar calendar, BucketBlockTotals* blocks = nullptr);

    // The totals from the period's start to the most distant future (empty for the live period).
    const Summary& of(SystemPeriod period);
    // How many summaries were computed (benchmarks and tests).
    int computed() const { return m_computed; }

private:
    const ProcessUsageArchive& m_archive;
    Date m_now;
    Calendar m_calendar;
    BucketBlockTotals* m_blocks;
    std::optional<Summary> m_today;
    std::optional<Summary> m_week;
    Summary m_none;
    int m_computed = 0;
};

} // namespace tallyvane
