#include <cmath>
#include <functional>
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
    = { "Slack", "Slack Helper", "Safari", "Safari Helper", "WebKit", "systemd-resolve", "curl", "firefox-esr" };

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

// A save's compaction keeps the sums folded since the settled ones only while it merged nothing
// but whole hours of them: not when it dropped some of them as expired, nor when it merged a
// bucket that came after them into one of their hours. Each case folds, changes the store, lets
// one compaction run and compares the next rows with a whole rebuild.
TEST(AppActivityRowKeeper, KeptSumsOutliveOnlyACompactionThatLeftThemWhole)
{
    const double day = 86'400;
    const double t0 = 1'765'000'000 - std::fmod(1'765'000'000.0, day); // a midnight
    const auto at = [t0](double seconds) { return dateFromUnixSeconds(t0 + seconds); };
    const auto add = [t0](ActivityBuckets& buckets, double seconds, std::int64_t bytes) {
        buckets.add(keeperMinute(t0 + seconds), "7:curl", "curl", 7, bytes, bytes / 10);
    };
    struct Case {
        const char* name;
        // Fills the store before the first rows and returns the time of those rows.
        std::function<double(ActivityBuckets&)> before;
        // Changes the store after the first rows, ending with its compaction.
        std::function<void(ActivityBuckets&)> after;
    };
    const std::vector<Case> cases = {
        { "buckets among the folded ones expire",
            [&](ActivityBuckets& buckets) {
                // A list not saved by the store: nothing is settled, everything is folded anew.
                std::vector<ActivityBucket> loaded;
                for (double time = 0; time <= 32 * day; time += 1'800)
                    loaded.push_back({ at(time + 300), "7:curl", "curl", 7, 1'000, 100 });
                buckets.assign(std::move(loaded));
                return 32 * day + 330;
            },
            [&](ActivityBuckets& buckets) { buckets.compact(30, at(32 * day + 330)); } },
        { "a bucket after the folded ones joins their hour",
            [&](ActivityBuckets& buckets) {
                add(buckets, 10 * 3'600 + 300, 1'000);
                buckets.compact(30, at(day + 11.5 * 3'600)); // settles the hour 10:00
                add(buckets, day + 11 * 3'600 + 31 * 60, 2'000);
                add(buckets, day + 11 * 3'600 + 40 * 60, 4'000); // the newest minute, not folded
                return day + 11 * 3'600 + 40 * 60 + 30;
            },
            [&](ActivityBuckets& buckets) {
                add(buckets, day + 11 * 3'600 + 50 * 60, 8'000);
                add(buckets, 2 * day + 12 * 3'600 + 59 * 60, 16'000);
                buckets.compact(30, at(2 * day + 13 * 3'600)); // merges 11:31 to 11:50 into 11:00
            } },
    };
    for (const auto& test : cases) {
        ActivityBuckets buckets;
        AppActivityRowKeeper keeper;
        const double now = test.before(buckets);
        const Date start = at(-day);
        const Date end = at(now + 5 * day);
        ASSERT_EQ(keeper.rows(buckets, start, end, false, false),
            AppActivityRows::build(buckets.list(), true, start, end, false, false))
            << test.name;
        test.after(buckets);
        const auto expected = AppActivityRows::build(buckets.list(), true, start, end, false, false);
        ASSERT_FALSE(expected.empty()) << test.name;
        EXPECT_EQ(keeper.rows(buckets, start, end, false, false), expected) << test.name;
    }
}

} // namespace
