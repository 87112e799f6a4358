#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BandwidthCore/ActivityHistory.h"
#include "Tallyvane/Bandwidth/ActivityBuckets.h"

using namespace tallyvane;

namespace {

Date minuteAt(double seconds)
{
    return dateFromUnixSeconds(std::floor(seconds / 60) * 60);
}

// The same additions, drops and compactions on the incremental list and on a plain vector that is
// compacted whole each time: after every step both hold the same buckets in the same order.
TEST(ActivityBuckets, IncrementalCompactionEqualsTheWholeOne)
{
    for (const int retention : { 30, 90 }) {
        std::mt19937 random(7u + static_cast<unsigned>(retention));
        ActivityBuckets buckets;
        std::vector<ActivityBucket> reference;
        double now = 1'765'000'000;
        for (int step = 0; step < 4'000; ++step) {
            now += 37 + random() % 400; // passes minutes to hours apart, across many days
            for (int process = 0; process < 3; ++process) {
                const int pid = 100 + static_cast<int>(random() % 5);
                const std::string name = "p" + std::to_string(pid);
                const std::string key = std::to_string(pid) + ":" + name;
                const auto down = static_cast<std::int64_t>(random() % 1'000);
                buckets.add(minuteAt(now), key, name, pid, down, 1);
                auto found = std::find_if(reference.rbegin(), reference.rend(),
                    [&](const ActivityBucket& bucket) { return bucket.minute != minuteAt(now) || bucket.id == key; });
                if (found != reference.rend() && found->minute == minuteAt(now)) {
                    found->download += down;
                    found->upload += 1;
                } else {
                    reference.push_back({ minuteAt(now), key, name, pid, down, 1 });
                }
            }
            if (step % 97 == 0) {
                buckets.compact(retention, dateFromUnixSeconds(now));
                reference = ActivityHistory::compact(reference, retention, dateFromUnixSeconds(now));
                ASSERT_EQ(buckets.list(), reference) << "retention " << retention << ", step " << step;
            }
        }
        EXPECT_GT(reference.size(), 100u);
    }
}

TEST(ActivityBuckets, LoadedBucketsInAnyOrderAreCompactedWholeAndPeriodsFoundAfterwards)
{
    const double now = 1'765'000'000;
    std::vector<ActivityBucket> loaded {
        { minuteAt(now - 60), "1:a", "a", 1, 10, 0 },
        { minuteAt(now - 3 * 86'400), "1:a", "a", 1, 5, 0 },
        { minuteAt(now - 3 * 86'400 + 60), "1:a", "a", 1, 5, 0 },
        { minuteAt(now - 40 * 86'400), "1:a", "a", 1, 5, 0 },
    };
    ActivityBuckets buckets;
    buckets.assign(loaded);
    EXPECT_EQ(buckets.firstAtOrAfter(minuteAt(now)), 0u); // order unknown: from the start
    buckets.compact(30, dateFromUnixSeconds(now));
    EXPECT_EQ(buckets.list(), ActivityHistory::compact(loaded, 30, dateFromUnixSeconds(now)));
    ASSERT_EQ(buckets.list().size(), 2u);
    EXPECT_EQ(buckets.firstAtOrAfter(minuteAt(now - 120)), 1u);

    // A clock that went back leaves the order unknown until the next compaction.
    buckets.add(minuteAt(now - 7'200), "2:b", "b", 2, 1, 1);
    EXPECT_EQ(buckets.firstAtOrAfter(minuteAt(now)), 0u);
    buckets.dropBefore(minuteAt(now - 3'600));
    EXPECT_EQ(buckets.list().size(), 1u);
}

// A list as saving leaves it is compacted only from its last day on; a list in time order whose
// older minutes were never merged (or merged twice into one hour) is still compacted whole.
TEST(ActivityBuckets, ALoadedListIsCompactedAsTheWholeOneWouldBe)
{
    const double now = 1'765'000'000;
    std::vector<ActivityBucket> minutes;
    for (double t = now - 5 * 86'400; t < now; t += 170)
        minutes.push_back({ minuteAt(t), "1:a", "a", 1, 3, 1 });
    const auto saved = ActivityHistory::compact(minutes, 30, dateFromUnixSeconds(now));
    auto twiceInAnHour = saved;
    twiceInAnHour.insert(twiceInAnHour.begin() + 1, twiceInAnHour.front());

    for (const auto& [loaded, label] : { std::pair(saved, "as saved"), std::pair(minutes, "never merged"),
             std::pair(twiceInAnHour, "an hour twice") }) {
        ActivityBuckets buckets;
        buckets.assign(loaded);
        auto reference = loaded;
        const double later = now + 7'000;
        buckets.add(minuteAt(later), "2:b", "b", 2, 5, 5);
        reference.push_back({ minuteAt(later), "2:b", "b", 2, 5, 5 });
        buckets.compact(30, dateFromUnixSeconds(later));
        EXPECT_EQ(buckets.list(), ActivityHistory::compact(reference, 30, dateFromUnixSeconds(later))) << label;
    }
}

TEST(ActivityBuckets, ASnapshotHeldElsewhereNeverChanges)
{
    ActivityBuckets buckets;
    buckets.add(minuteAt(1'765'000'000), "1:a", "a", 1, 10, 0);
    auto held = buckets.snapshot();
    buckets.add(minuteAt(1'765'000'000), "1:a", "a", 1, 5, 0);
    buckets.add(minuteAt(1'765'000'060), "1:a", "a", 1, 5, 0);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ(held->front().download, 10);
    EXPECT_EQ(buckets.list().size(), 2u);
    EXPECT_EQ(buckets.list().front().download, 15);
    // Released on another thread, as the writer does: the next change works in place.
    held.reset();
    std::thread([copy = buckets.snapshot()]() mutable { copy.reset(); }).join();
    const auto* before = &buckets.list();
    buckets.add(minuteAt(1'765'000'060), "1:a", "a", 1, 5, 0);
    EXPECT_EQ(&buckets.list(), before);
}

} // namespace
