// A burst of short-lived processes between two process reads: what the young-process watch sees
// is credited to its group; what starts and ends between two of its looks is left to the machine's
// total, and the top list shows it as "Short-lived processes".

#include <gtest/gtest.h>

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/Widgets/tests/SystemHarness.h"

namespace tallyvane {
namespace {

class ShortLivedBurstTest : public SystemHarness {
protected:
    // The parent (100) keeps no count of its reaped children when it cannot be read, as for a
    // process that daemonised: the watch alone then sees its children's time. As the reads find it
    // from the first on.
    void start(bool parentCountsReapedChildren)
    {
        if (!parentCountsReapedChildren)
            table->entries[100].childNanos = std::nullopt;
        startAtRest();
    }
    // Starts a process of the user now, with a program of its home folder.
    void spawn(std::int32_t pid)
    {
        table->entries[pid] = ProcessEntry { .pid = pid,
            .ppid = 100,
            .uid = 1000,
            .name = "worker",
            .start = clock.now(),
            .cpuNanos = 0,
            .childNanos = std::nullopt,
            .resident = 1u << 20,
            .footprint = 1u << 20,
            .swapped = 0 };
    }
    // For each quarter-second step over `seconds`: whether the watch looked at the table in it,
    // while `busy` (when there) uses `nanosPerStep`.
    std::vector<bool> looksIn(double seconds, std::int32_t busy, std::uint64_t nanosPerStep)
    {
        std::vector<bool> looked;
        for (double passed = 0; passed < seconds; passed += 0.25) {
            table->spend(busy, nanosPerStep);
            const int before = table->looks.load();
            clock.advance(Seconds(0.25));
            settle();
            looked.push_back(table->looks.load() != before);
        }
        return looked;
    }
    std::vector<SystemReadings::AppRow> rows() const
    {
        return SystemReadings::topApps(monitor->processes().latest(), true, 6);
    }
    static const SystemReadings::AppRow* find(const std::vector<SystemReadings::AppRow>& rows, std::string_view name)
    {
        for (const auto& row : rows)
            if (row.name == name)
                return &row;
        return nullptr;
    }
};

// The watch looks every whole second while nothing young is busy, every quarter second while a
// young process keeps a tenth of a core busy, and on whole seconds again a second after it rests.
TEST_F(ShortLivedBurstTest, TheWatchLooksEverySecondAndEveryQuarterWhileYoungProcessesAreBusy)
{
    start(false);
    const std::vector<bool> secondly { false, false, false, true, false, false, false, true };
    // The process reads fall on 10 s and 20 s; these steps run from 10 s to 18 s.
    EXPECT_EQ(looksIn(2, 3000, 0), secondly);
    spawn(3000);
    const auto busy = looksIn(3, 3000, 125'000'000); // half a core
    EXPECT_EQ(std::vector<bool>(busy.end() - 6, busy.end()), std::vector<bool>(6, true));
    // Quarters for a second past the last busy look (at 15 s), then whole seconds.
    EXPECT_EQ(looksIn(1, 3000, 0), std::vector<bool>(4, true));
    EXPECT_EQ(looksIn(2, 3000, 0), secondly);
}

// Busy children of a parent that counts its reaped children, as a shell or a build tool waits for
// its own: that count brings each child's time whole to the next read, so the watch keeps its
// whole seconds through the burst, and what they used shows under the parent's group.
TEST_F(ShortLivedBurstTest, BusyChildrenOfAParentThatCountsReapedChildrenKeepTheWatchAtWholeSeconds)
{
    start(true);
    ticks->set(62'500 / 1000 + 125, {}); // the children keep one more core busy
    std::vector<bool> looked;
    // Forty children, each living two seconds and keeping a core busy between them; each ends and
    // its parent waits for it before the next read.
    for (std::int32_t pid = 2000; pid < 2040; pid += 8) {
        for (std::int32_t child = pid; child < pid + 8; ++child)
            spawn(child);
        for (int step = 0; step < 4; ++step) {
            for (std::int32_t child = pid; child < pid + 8; ++child)
                table->spend(child, 62'500'000);
            const auto half = looksIn(0.5, 100, 125'000'000);
            looked.insert(looked.end(), half.begin(), half.end());
        }
        for (std::int32_t child = pid; child < pid + 8; ++child) {
            table->entries[100].childNanos = *table->entries[100].childNanos + *table->entries[child].cpuNanos;
            table->entries.erase(child);
        }
    }
    // The reads fall on 10 s and 20 s; the burst runs from 10 s to 20 s.
    std::vector<bool> secondly;
    for (int second = 0; second < 10; ++second)
        secondly.insert(secondly.end(), { false, false, false, true });
    EXPECT_EQ(looked, secondly);
    run(0.5);
    ASSERT_TRUE(monitor->processes().latest());
    const auto shown = rows();
    EXPECT_EQ(find(shown, "Short-lived processes"), nullptr);
    const auto* tools = find(shown, "Command-line tools");
    ASSERT_NE(tools, nullptr);
    EXPECT_NEAR(tools->value, 150, 5) << "the parent's half core and the children's core";
}

TEST_F(ShortLivedBurstTest, ProcessesBetweenTwoLooksShowAsShortLived)
{
    // Each child lives less than the watch's one-second step.
    start(false);
    ticks->set(62'500 / 1000 + 250, {}); // the burst keeps two more cores busy over the cycle
    for (std::int32_t pid = 1000; pid < 1040; ++pid) {
        spawn(pid);
        table->entries.erase(pid); // gone before the watch looks
        if (pid % 4 == 0)
            run(1);
    }
    run(0.5);
    ASSERT_TRUE(monitor->processes().latest());
    const auto shown = rows();
    const auto* shortLived = find(shown, "Short-lived processes");
    ASSERT_NE(shortLived, nullptr);
    EXPECT_NEAR(shortLived->value, 200, 5);
    EXPECT_EQ(shown.front().name, "Short-lived processes") << "ranked with the others";
}

TEST_F(ShortLivedBurstTest, ProcessesTheWatchSawAreCreditedToTheirGroup)
{
    start(false);
    ticks->set(62'500 / 1000 + 125, {}); // the children keep one more core busy
    // Forty children, each living two seconds and keeping a core busy, all gone before the read.
    for (std::int32_t pid = 2000; pid < 2040; pid += 8) {
        for (std::int32_t child = pid; child < pid + 8; ++child)
            spawn(child);
        for (int step = 0; step < 4; ++step) {
            for (std::int32_t child = pid; child < pid + 8; ++child)
                table->entries[child].cpuNanos = *table->entries[child].cpuNanos + 62'500'000;
            run(0.5);
        }
        for (std::int32_t child = pid; child < pid + 8; ++child)
            table->entries.erase(child);
    }
    run(0.5);
    ASSERT_TRUE(monitor->processes().latest());
    const auto shown = rows();
    EXPECT_EQ(find(shown, "Short-lived processes"), nullptr) << "under 1 % left unattributed";
    const auto* tools = find(shown, "Command-line tools");
    ASSERT_NE(tools, nullptr);
    EXPECT_GT(tools->value, 90) << "the parent's half core and the children's core";
}

} // namespace
} // namespace tallyvane
