/*
 * Checks archive compaction against a slow, plain second implementation. The main test fills an
 * archive with random buckets, runs referenceCompaction on a copy, compacts the archive in place
 * and demands exactly equal lists. A change to the compaction rules therefore has to be made in
 * referenceCompaction too. NaN starts get a test of their own, since the random lists hold only
 * finite ones.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/GaugeArchive.h"
#include "MeterCore/tests/TimeFixtures.h"

using namespace tallyvane;
using namespace tallyvane::fixtures;

namespace {

// Compaction as the rules state it, step by step and without regard for speed: the reference for
// the optimised one, down to the order in which sums are added.
std::vector<GaugeBucket> referenceCompaction(std::vector<GaugeBucket> buckets, int days, Date now)
{
    // There are two retentions: 90 days, and 30 for whatever other number is passed.
    const double cutOff = unixSeconds(now) - (days == 90 ? 90 : 30) * 86'400.0;
    const double hourBoundary = std::floor((unixSeconds(now) - 86'400) / 3600) * 3600;
    std::vector<GaugeBucket> result;
    std::map<double, GaugeBucket> hours;
    for (auto& bucket : buckets) {
        const double start = unixSeconds(bucket.start);
        if (start < cutOff)
            continue;
        // Recent buckets pass through in input order. Folded hours start before hourBoundary, so
        // the final stable sort leaves recent buckets that share a start in the order they came.
        if (start >= hourBoundary) {
            result.push_back(bucket);
            continue;
        }
        const double hour = std::floor(start / 3600) * 3600;
        if (!hours.contains(hour)) {
            // The first bucket of an hour, minute or hourly, seeds it with its own sums; later
            // ones are added in input order, which fixes the rounding.
            hours[hour] = GaugeBucket {
                .start = dateFromUnixSeconds(hour), .seconds = 3600, .sums = bucket.sums, .counts = bucket.counts
            };
            continue;
        }
        for (const auto& [metric, sum] : bucket.sums)
            hours[hour].sums[metric] += sum;
        for (const auto& [metric, count] : bucket.counts)
            hours[hour].counts[metric] += count;
    }
    for (const auto& [hour, bucket] : hours)
        result.push_back(bucket);
    std::stable_sort(
        result.begin(), result.end(), [](const GaugeBucket& a, const GaugeBucket& b) { return a.start < b.start; });
    return result;
}

// Minute and hourly buckets over the last 35 days, some shuffled, some sharing a start, with sums
// whose total depends on the order of addition.
std::vector<GaugeBucket> randomBuckets(std::mt19937& random, bool shuffled)
{
    const char* metrics[] = { "cpu", "load", "memory", "swap" };
    std::uniform_int_distribution<int> minuteOf(-35 * 24 * 60, 0);
    std::uniform_int_distribution<int> metricCount(0, 4);
    std::uniform_real_distribution<double> value(0, 100);
    std::vector<GaugeBucket> buckets;
    for (int i = 0; i < 3000; ++i) {
        const bool hourly = i % 7 == 0;
        const int minute = minuteOf(random);
        // std::floor takes a negative minute down to the hour that contains it: minute -61 gives
        // -2, so -7200, where integer division would give -1, the hour after.
        GaugeBucket bucket { .start = at(hourly ? std::floor(minute / 60.0) * 3600 : minute * 60.0),
            .seconds = hourly ? 3600 : 60,
            .sums = {},
            .counts = {} };
        std::ranges::shuffle(metrics, random);
        // The first m names of the shuffled array get counts from m down to 1; a draw of 0 leaves
        // the bucket without metrics.
        for (int m = metricCount(random); m > 0; --m) {
            bucket.sums[metrics[m - 1]] = value(random);
            bucket.counts[metrics[m - 1]] = m;
        }
        buckets.push_back(std::move(bucket));
    }
    if (!shuffled) {
        std::ranges::stable_sort(buckets, [](const GaugeBucket& a, const GaugeBucket& b) { return a.start < b.start; });
    }
    return buckets;
}

} // namespace

TEST(GaugeArchiveCompaction, MatchesTheRulesOnSortedAndShuffledLists)
{
    std::mt19937 random(20250301);
    for (const bool shuffled : { false, true }) {
        for (const int days : { 30, 90 }) {
            for (const double now : { 0.0, 1800.0, -86'400.0 + 59 }) {
                GaugeArchive archive;
                archive.buckets = randomBuckets(random, shuffled);
                // Worked out before compact(), which changes archive.buckets in place.
                const auto expected = referenceCompaction(archive.buckets, days, at(now));
                archive.compact(days, at(now));
                // Exact equality: sums added in another order differ in their last bits.
                EXPECT_TRUE(archive.buckets == expected)
                    << "shuffled " << shuffled << ", days " << days << ", now " << now;
            }
        }
    }
}

TEST(GaugeArchiveCompaction, DropsBucketsWithoutAStart)
{
    GaugeArchive archive;
    archive.buckets = {
        GaugeBucket { .start = at(-3 * 86'400), .seconds = 60, .sums = { { "cpu", 1 } }, .counts = { { "cpu", 1 } } },
        GaugeBucket { .start = dateFromUnixSeconds(std::nan("")), .seconds = 60, .sums = {}, .counts = {} },
        GaugeBucket { .start = at(-60), .seconds = 60, .sums = {}, .counts = {} },
    };
    // NaN compares false with everything, so a plain "start < cut-off" test would not drop the
    // middle bucket.
    archive.compact(30, at(0));
    EXPECT_EQ(startOffsets(archive.buckets), (std::vector<double> { -3 * 86'400, -60 }));
}
