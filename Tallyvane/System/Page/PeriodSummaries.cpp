/*
 * Adds up the archive's buckets per application for a period, reusing sums of six-hour blocks
 * between calls. BucketBlockTotals splits the buckets into whole blocks, whose totals it keeps,
 * and loose ones, which it adds anew at each call. PeriodSummaries sits on top and holds one
 * result per period for its own lifetime.
 */
#include "Tallyvane/System/Page/PeriodSummaries.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tallyvane {

void BucketBlockTotals::Totals::add(const ProcessUsageArchive::Bucket& bucket)
{
    snapshots += bucket.unattributedCPU.samples;
    for (const auto& [name, entry] : bucket.apps)
        apps[name].addTotals(entry, true);
    unattributed.addTotals(bucket.unattributedCPU, false);
}

BucketBlockTotals::Summary BucketBlockTotals::summaries(const ProcessUsageArchive& archive, Date start)
{
    m_blocksSummed = 0;
    // The buckets of the period by block; the block the period starts in is cut by its start,
    // and the last bucket is still open: those are summed as they stand.
    const auto blockOf = [](Date time) { return std::int64_t(std::floor(unixSeconds(time) / kBlockSeconds)); };
    const std::int64_t firstBlock = blockOf(start);
    const bool firstWhole = std::fmod(unixSeconds(start), kBlockSeconds) == 0;
    std::map<std::int64_t, std::vector<const ProcessUsageArchive::Bucket*>> inBlocks;
    Totals loose;
    bool any = false;
    std::int64_t oldestBlock = firstBlock;
    for (std::size_t i = 0; i < archive.buckets.size(); ++i) {
        const auto& bucket = archive.buckets[i];
        oldestBlock = std::min(oldestBlock, blockOf(bucket.start));
        if (bucket.start < start)
            continue;
        any = true;
        const auto block = blockOf(bucket.start);
        // Loose buckets stay out of the kept blocks. The last one can change without its start
        // changing, which the comparison of starts would miss, and a cut first block would replace
        // the full one another period uses.
        if (i + 1 == archive.buckets.size() || (block == firstBlock && !firstWhole))
            loose.add(bucket);
        else
            inBlocks[block].push_back(&bucket);
    }

    // The blocks the archive no longer holds are let go; one period's call keeps another's blocks.
    std::erase_if(m_blocks, [&](const auto& block) { return block.first < oldestBlock; });
    // The keys view names owned by `loose` and by the kept blocks. Both outlast this map, and each
    // pass below rebuilds only its own block, so earlier views stay valid.
    std::unordered_map<std::string_view, ProcessUsageArchive::Entry> totals;
    std::int64_t snapshots = loose.snapshots;
    auto unattributed = loose.unattributed;
    for (const auto& [name, entry] : loose.apps)
        totals[name] = entry;
    for (auto& [index, buckets] : inBlocks) {
        std::vector<double> starts;
        starts.reserve(buckets.size());
        for (const auto* bucket : buckets)
            starts.push_back(unixSeconds(bucket->start));
        auto& block = m_blocks[index];
        // Covers a new block, whose list is empty, as well as one that gained or lost buckets.
        if (block.starts != starts) {
            block.starts = std::move(starts);
            block.totals = {};
            for (const auto* bucket : buckets)
                block.totals.add(*bucket);
            ++m_blocksSummed;
        }
        snapshots += block.totals.snapshots;
        unattributed.addTotals(block.totals.unattributed, false);
        for (const auto& [name, entry] : block.totals.apps)
            totals[name].addTotals(entry, true);
    }

    Summary result;
    // A period without buckets gives an empty map, without even the unattributed entry.
    if (!any)
        return result;
    for (const auto& [name, entry] : totals) {
        auto& placed = result.emplace(std::string(name), entry).first->second;
        // Each entry gets the snapshot count of the whole period, including buckets in which the
        // application does not appear.
        placed.periodSamples = snapshots;
    }
    unattributed.periodSamples = snapshots;
    result[ProcessUsageArchive::unattributedKey] = unattributed;
    return result;
}

// Keeps a reference to the archive and a plain pointer to `blocks`; both must outlive this object.
PeriodSummaries::PeriodSummaries(
    const ProcessUsageArchive& archive, Date now, Calendar calendar, BucketBlockTotals* blocks)
    : m_archive(archive)
    , m_now(now)
    , m_calendar(calendar)
    , m_blocks(blocks)
{
}

// The first call for a period fixes its result, and later changes to the archive do not show. The
// returned reference stays valid as long as this object, since a filled slot is not replaced.
const PeriodSummaries::Summary& PeriodSummaries::of(SystemPeriod period)
{
    const auto start = SystemPeriods::start(period, m_now, m_calendar);
    if (!start)
        return m_none;
    auto& slot = period == SystemPeriod::today ? m_today : m_week;
    if (!slot) {
        slot = m_blocks ? m_blocks->summaries(m_archive, *start) : m_archive.summaries(*start, Date::max());
        ++m_computed;
    }
    return *slot;
}

} // namespace tallyvane
