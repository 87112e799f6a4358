/*
 * Checks that BucketBlockTotals, which keeps sums of six-hour blocks between calls, gives the
 * totals the archive works out directly. Readings computed from their time alone fill the archive,
 * so a run can be repeated exactly. One test changes the archive step by step under a single set
 * of kept blocks; the other counts how many blocks a call had to sum. The steps build on one
 * another, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Tallyvane/System/Page/PeriodSummaries.h"

namespace tallyvane {
namespace {

// 2025-12-13 00:00 UTC: a whole number of six-hour blocks.
const Date kMidnight = dateFromUnixSeconds(1'765'584'000.0);

// A reading of five applications whose figures move with the time, so that every bucket differs.
ProcessUsageSnapshot reading(Date time)
{
    ProcessUsageSnapshot snapshot;
    snapshot.time = time;
    snapshot.estimatedAt = time;
    // Time in units of ten minutes, the length of a bucket; readings 200 s apart move it by a
    // third.
    const double t = unixSeconds(time) / 600;
    snapshot.unattributedCPU = 1 + std::fmod(t, 3);
    for (int i = 0; i < 5; ++i) {
        AppUsage app;
        // The integer division shifts the names every seven buckets, 70 minutes. Five consecutive
        // numbers modulo 8 stay distinct, so a reading has no duplicate name, while applications
        // come and go over the period.
        app.name = "app" + std::to_string((i + int(t) / 7) % 8);
        app.cpu = std::abs(std::sin(t + i)) * 40;
        app.resident = std::uint64_t(1e8 * (1 + i) + 1e5 * std::fmod(t, 11));
        snapshot.apps.push_back(std::move(app));
    }
    return snapshot;
}

// Readings every 200 s from `from` to `to`.
void record(ProcessUsageArchive& archive, Date from, Date to)
{
    // The end is exclusive, so back-to-back calls do not record the shared moment twice.
    for (Date at = from; at < to; at += Seconds(200))
        archive.record(reading(at), 3);
}

void expectSameTotals(const BucketBlockTotals::Summary& cached, const BucketBlockTotals::Summary& direct)
{
    ASSERT_EQ(cached.size(), direct.size());
    for (const auto& [name, entry] : direct) {
        const auto found = cached.find(name);
        // A fatal check, because it leaves the helper before the lines below would dereference the
        // end iterator.
        ASSERT_NE(found, cached.end()) << name;
        // Adding by blocks sums the floating-point figures in another order, so the last digits
        // may differ. The tolerance is relative, with a floor for sums below 1. Counts and peaks
        // do not depend on the order and must match exactly.
        EXPECT_NEAR(found->second.cpuSum, entry.cpuSum, 1e-9 * std::max(1.0, entry.cpuSum)) << name;
        EXPECT_NEAR(found->second.memorySum, entry.memorySum, 1e-9 * std::max(1.0, entry.memorySum)) << name;
        EXPECT_EQ(found->second.samples, entry.samples) << name;
        EXPECT_EQ(found->second.peakCPU, entry.peakCPU) << name;
        EXPECT_EQ(found->second.periodSamples, entry.periodSamples) << name;
    }
}

TEST(BucketBlockTotals, KeptBlocksGiveTheArchivesOwnTotalsAsTheArchiveChanges)
{
    ProcessUsageArchive archive;
    record(archive, kMidnight - Seconds(3 * 86'400), kMidnight);
    // Kept for the whole run; a fresh object for each step would hide totals gone stale.
    BucketBlockTotals blocks;
    // Each step changes the archive (or only the period's start), then the totals from each
    // start are compared with the archive's own.
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] {
        { "first call", [] {} },
        { "a reading in the open bucket", [&] { archive.record(reading(kMidnight - Seconds(100)), 3); } },
        { "a new bucket", [&] { record(archive, kMidnight, kMidnight + Seconds(600)); } },
        { "a new block", [&] { record(archive, kMidnight + Seconds(600), kMidnight + Seconds(6.5 * 3600)); } },
        { "the oldest day leaves the archive",
            [&] { record(archive, kMidnight + Seconds(4 * 86'400), kMidnight + Seconds(4 * 86'400 + 600)); } },
        { "the clock set back opens an older bucket again",
            [&] { record(archive, kMidnight + Seconds(3600), kMidnight + Seconds(4000)); } },
        { "the archive emptied and refilled",
            [&] {
                // The refill starts at a time the old archive also held, while the blocks object
                // lives on, so sums from the former contents must not survive.
                archive = {};
                record(archive, kMidnight + Seconds(4 * 86'400), kMidnight + Seconds(4 * 86'400 + 7200));
            } },
    };
    for (const auto& [step, change] : steps) {
        change();
        const Date newest = archive.buckets.back().start;
        // The starts include a week back, one inside a bucket (the odd 1234 s), the newest bucket
        // itself and a moment 600 s after its start. The fixed dates fall before, inside or after
        // the data as the steps go on.
        for (const Date start : { newest - Seconds(604'800), newest - Seconds(86'400 + 1234), kMidnight,
                 kMidnight + Seconds(4 * 86'400), newest, newest + Seconds(600) }) {
            SCOPED_TRACE(std::string(step) + ", from " + std::to_string(unixSeconds(start)));
            expectSameTotals(blocks.summaries(archive, start), archive.summaries(start, Date::max()));
        }
    }
}

TEST(BucketBlockTotals, ABucketLeavingThePeriodSumsOnlyTheBlockItLeaves)
{
    ProcessUsageArchive archive;
    record(archive, kMidnight - Seconds(7 * 86'400), kMidnight);
    BucketBlockTotals blocks;
    // 1000 s into the first of 7 × 4 = 28 blocks. Moving on by 600 s gives 1600 s, still inside
    // that block of 21,600 s.
    const Date start = kMidnight - Seconds(604'800 - 1000);
    blocks.summaries(archive, start);
    EXPECT_GT(blocks.blocksSummed(), 20);
    // The week's start moves by a bucket, then a reading arrives: no closed block is summed again.
    blocks.summaries(archive, start + Seconds(600));
    // The count covers the latest call alone: it was above 20 after the first one and is 0 here.
    EXPECT_EQ(blocks.blocksSummed(), 0);
    // Lands in the last bucket, already open since the readings before midnight, so it adds no
    // bucket and closes no block.
    archive.record(reading(kMidnight - Seconds(50)), 3);
    expectSameTotals(
        blocks.summaries(archive, start + Seconds(600)), archive.summaries(start + Seconds(600), Date::max()));
    EXPECT_EQ(blocks.blocksSummed(), 0);
    // A period of its own (today) keeps the week's blocks.
    blocks.summaries(archive, kMidnight - Seconds(86'400));
    blocks.summaries(archive, start + Seconds(600));
    EXPECT_EQ(blocks.blocksSummed(), 0);
}

} // namespace
} // namespace tallyvane
