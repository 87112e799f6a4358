#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/Bandwidth/ActivityBuckets.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRowKeeper.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"

using namespace tallyvane;

namespace {

Date keeperMinute(double seconds)
{
    return dateFromUnixSeconds(std::floor(seconds / 60) * 60);
}

// Names that fold into families (helpers, fixed families, system daemons), so a family's pid
// depends on which member came first.
constexpr const char* kKeeperNames[]
    = { "Slack", "Slack Helper", "Safari", "Safari Networking", "WebKit", "systemd-resolve", "curl", "firefox-esr" };

struct KeeperRange {
    Date start;
    Date end;
};

// What the page asks for as the clock moves: the recent hour, a day begun at a half hour (a
// compaction moves its first hour's buckets out of it), a month, or a custom span picked once
// (closed in the past, or reaching past now).
KeeperRange rangeAt(int kind, double now, const KeeperRange& custom)
{
    const double dayStart = std::floor(now / 86'400) * 86'400 - 1'800;
    switch (kind) {
    case 0:
        return { keeperMinute(now - 3'600), dateFromUnixSeconds(now) };
    case 1:
        return { dateFromUnixSeconds(dayStart), dateFromUnixSeconds(now) };
    case 2:
        return { dateFromUnixSeconds(dayStart - 29 * 86'400.0), dateFromUnixSeconds(now) };
    default:
        return custom;
    }
}

KeeperRange customRange(std::mt19937& random, double now)
{
    if (random() % 2 == 0)
        return { dateFromUnixSeconds(now - 3 * 86'400.0), dateFromUnixSeconds(now - 86'400.0 - 1'230) };
    return { dateFromUnixSeconds(now - 2 * 86'400.0 - 1'800), dateFromUnixSeconds(now + 2 * 86'400.0) };
}

// The store's own steps in random order: passes adding to this minute or a new one, drops at the
// retention cutoff, compactions every few minutes, a clock that goes back, a reload of the saved
// list, a clear, and range changes. After every step the kept rows equal a whole rebuild.
TEST(AppActivityRowKeeper, RowsEqualAWholeRebuildThroughAppendsCompactionsAndRangeChanges)
{
    for (const unsigned seed : { 3u, 11u, 29u }) {
        std::mt19937 random(seed);
        ActivityBuckets buckets;
        AppActivityRowKeeper keeper;
        double now = 1'765'000'000;
        int kind = 2;
        KeeperRange custom = customRange(random, now);
        double savedAt = now;
        int keptSteps = 0;
        for (int step = 0; step < 2'500; ++step) {
            const auto roll = random() % 1'000;
            if (roll < 4)
                now -= 120; // the clock went back
            else if (roll < 30)
                now += 3'600 + random() % 20'000; // asleep for hours
            else
                now += 1 + random() % 9;
            const auto retention = 2 + static_cast<int>(seed % 3);
            buckets.dropBefore(dateFromUnixSeconds(now - retention * 86'400.0));
            for (int pass = 0, passes = static_cast<int>(random() % 4); pass < passes; ++pass) {
                const int pid = 100 + static_cast<int>(random() % 12);
                const std::string name = kKeeperNames[random() % std::size(kKeeperNames)];
                buckets.add(keeperMinute(now), std::to_string(pid) + ":" + name, name, pid,
                    static_cast<std::int64_t>(random() % 5'000), static_cast<std::int64_t>(random() % 300));
            }
            if (now - savedAt > 300) {
                buckets.compact(retention, dateFromUnixSeconds(now));
                savedAt = now;
            }
            if (roll >= 990)
                buckets.assign(std::vector<ActivityBucket>(buckets.list()));
            else if (roll == 989)
                buckets.clear();
            if (random() % 200 == 0) {
                kind = static_cast<int>(random() % 4);
                custom = customRange(random, now);
            }
            const KeeperRange range = rangeAt(kind, now, custom);
            const bool grouped = random() % 2 == 0;
            const bool hideSystem = random() % 3 == 0;
            const auto expected
                = AppActivityRows::build(buckets.list(), buckets.sorted(), range.start, range.end, grouped, hideSystem);
            ASSERT_EQ(keeper.rows(buckets, range.start, range.end, grouped, hideSystem), expected)
                << "seed " << seed << ", step " << step;
            keptSteps += expected.empty() ? 0 : 1;
        }
        EXPECT_GT(keptSteps, 1'000) << "seed " << seed << ": too few steps had rows to compare";
    }
}

} // namespace
