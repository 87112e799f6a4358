#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/ActivityBuckets.h"
#include "Tallyvane/Bandwidth/AppDayTotals.h"

using namespace tallyvane;

namespace {

using Sums = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;

Date minuteOf(double seconds)
{
    return dateFromUnixSeconds(std::floor(seconds / 60) * 60);
}

// The ids with bytes, as a fold over the whole list gives them.
Sums foldedFrom(const std::vector<ActivityBucket>& list, Date since)
{
    Sums sums;
    for (const auto& bucket : list)
        if (!(bucket.minute < since)) {
            sums[bucket.id].first += bucket.download;
            sums[bucket.id].second += bucket.upload;
        }
    std::erase_if(sums, [](const auto& entry) { return entry.second == std::pair<std::int64_t, std::int64_t>(); });
    return sums;
}

Sums withBytes(const std::vector<AppBandwidth>& rows)
{
    Sums sums;
    for (const auto& row : rows)
        if (row.download24h != 0 || row.upload24h != 0)
            sums[row.id] = { row.download24h, row.upload24h };
    return sums;
}

// Passes a second or two apart, now and then a jump of hours, the clock set back once, drops of
// expired buckets and the save's compaction: after every pass the kept sums are the day's fold.
TEST(AppDayTotals, EveryPassEqualsAFoldOfTheDay)
{
    std::mt19937 random(11);
    ActivityBuckets buckets;
    AppDayTotals totals;
    double now = 1'765'000'000;
    for (int pass = 0; pass < 6'000; ++pass) {
        if (pass == 2'500)
            now -= 900; // the clock set back
        else if (pass % 700 == 0)
            now += 3'600.0 * double(1 + random() % 30);
        else
            now += double(1 + random() % 2);
        buckets.dropBefore(dateFromUnixSeconds(now - 3 * 86'400.0));
        for (int process = 0; process < 4; ++process) {
            const int pid = 100 + static_cast<int>(random() % 12);
            const std::string name = "p" + std::to_string(pid % 5);
            buckets.add(minuteOf(now), std::to_string(pid) + ":" + name, name, pid,
                static_cast<std::int64_t>(random() % 5'000), static_cast<std::int64_t>(random() % 50));
        }
        if (pass % 300 == 0)
            buckets.compact(30, dateFromUnixSeconds(now));
        const Date since = dateFromUnixSeconds(now - 86'400.0);
        ASSERT_EQ(withBytes(totals.rows(buckets, since, minuteOf(now))), foldedFrom(buckets.list(), since))
            << "pass " << pass;
    }
}

// A sum clamped at the limit cannot have bytes taken off again: the day is folded anew.
TEST(AppDayTotals, AClampedSumIsFoldedAgain)
{
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    ActivityBuckets buckets;
    AppDayTotals totals;
    const double start = 1'765'000'020;
    buckets.add(minuteOf(start), "1:a", "a", 1, most, 0);
    buckets.add(minuteOf(start + 60), "1:a", "a", 1, 10, 0);
    buckets.add(minuteOf(start + 120), "1:a", "a", 1, 7, 0);
    totals.rows(buckets, dateFromUnixSeconds(start - 86'400.0), minuteOf(start + 180));
    // The first minute leaves the day: a fold of the rest gives 17.
    const auto rows = totals.rows(buckets, minuteOf(start + 60), minuteOf(start + 180));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].download24h, 17);
}

} // namespace
