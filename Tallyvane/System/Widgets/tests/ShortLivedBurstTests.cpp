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
    void SetUp() override
    {
        SystemHarness::SetUp();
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
    // For each quarter-second step from now: whether the watch looked at the table in it.
    const auto looksIn = [&](double seconds, std::uint64_t youngNanosPerStep) {
        std::vector<bool> looked;
        for (double passed = 0; passed < seconds; passed += 0.25) {
            table->spend(3000, youngNanosPerStep);
            const int before = table->looks.load();
            clock.advance(Seconds(0.25));
            settle();
            looked.push_back(table->looks.load() != before);
        }
        return looked;
    };
    const std::vector<bool> secondly { false, false, false, true, false, false, false, true };
    // The process reads fall on 10 s and 20 s; these steps run from 10 s to 18 s.
    EXPECT_EQ(looksIn(2, 0), secondly);
    spawn(3000);
    const auto busy = looksIn(3, 125'000'000); // half a core
    EXPECT_EQ(std::vector<bool>(busy.end() - 6, busy.end()), std::vector<bool>(6, true));
    // Quarters for a second past the last busy look (at 15 s), then whole seconds.
    EXPECT_EQ(looksIn(1, 0), std::vector<bool>(4, true));
    EXPECT_EQ(looksIn(2, 0), secondly);
}

TEST_F(ShortLivedBurstTest, ProcessesBetweenTwoLooksShowAsShortLived)
{
    // The parent keeps no count of its reaped children (it is not readable), as for a process
    // that daemonised; each child lives less than the watch's one-second step.
    table->entries[100].childNanos = std::nullopt;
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
    table->entries[100].childNanos = std::nullopt;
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
