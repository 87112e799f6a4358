// A process's CPU rate is its CPU time between two reads of the table over the time between those
// reads. The replies wait for the shared tick, whose turns a busy main thread delays unevenly;
// measured between the replies' arrivals instead, a steady core would read as 83 % at one read
// and 120 % at the next, and the applications would add up to more than the machine.

#include <gtest/gtest.h>

#include "Tallyvane/Model/MainThread.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/Widgets/tests/SystemHarness.h"

namespace tallyvane {
namespace {

class ProcessRatesTest : public SystemHarness { };

TEST_F(ProcessRatesTest, ASteadyCoreReadsAsOneCoreHoweverLateTheRepliesAreApplied)
{
    MainThread::SharedTick tick(Seconds(2));
    ticks->set(125, {}); // one core of eight
    makeMonitor().start(false);
    settle();
    // Process 100 keeps one whole core busy; the tick turns every 2 s, but now and then the main
    // thread is busy for one or two turns.
    const std::vector<int> skipped { 0, 0, 1, 0, 2, 0, 0, 1, 1, 0, 2, 0 };
    for (int turn = 0; turn < 60; ++turn) {
        for (int step = 0; step < 4; ++step) {
            table->spend(100, 250'000'000);
            run(0.5);
        }
        if (skipped[std::size_t(turn) % skipped.size()] == 0) {
            tick.turn();
            settle();
        }
    }
    const auto& live = monitor->processes().live();
    ASSERT_GE(live.size(), 10U);
    for (const ProcessUsageSnapshot& snapshot : live) {
        double sum = 0;
        for (const AppUsage& app : snapshot.apps)
            sum += app.cpu;
        EXPECT_NEAR(sum, 100, 1) << "at " << (snapshot.time - live.front().time).count() << " s";
        EXPECT_LE(sum + snapshot.unattributedCPU, 100.5);
    }
}

TEST_F(ProcessRatesTest, ApplicationsNeverAddUpToMoreThanTheMachine)
{
    // The machine's own ticks say one core was busy; the processes claim two (a miscount).
    ticks->set(125, {});
    makeMonitor().start(false);
    settle();
    for (int step = 0; step < 60; ++step) {
        table->spend(100, 750'000'000);
        run(0.5);
    }
    const auto& live = monitor->processes().live();
    ASSERT_FALSE(live.empty());
    for (const ProcessUsageSnapshot& snapshot : live) {
        double sum = 0;
        for (const AppUsage& app : snapshot.apps) {
            double items = 0;
            for (const ProcessItemUsage& item : app.items)
                items += item.cpu;
            EXPECT_NEAR(app.cpu, items, 1e-9) << app.name;
            sum += app.cpu;
        }
        EXPECT_NEAR(sum, 100, 0.5);
        EXPECT_EQ(snapshot.unattributedCPU, 0);
    }
}

// A terminal's shell that starts "sh -c 'work &'" lets go of the work, which its new parent reaps:
// the shell's times never hold it, the terminal's unit does.
TEST_F(ProcessRatesTest, ADetachedChildCountsWithItsApplicationThroughTheUnit)
{
    const std::string unit = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Terminal-7.scope";
    addProcess(300, 1, "bash", clock.now() - Seconds(60), 1u << 20);
    table->cgroups[300] = unit;
    ticks->set(62 + 59, {}); // the builder's half core and the terminal's 47 %
    makeMonitor().start(false);
    settle();
    for (int step = 0; step < 40; ++step) {
        table->spend(300, 105'000'000); // the shell's own 21 %
        table->spendInUnit(unit, 235'000'000); // the shell's and its detached work's 47 %
        run(0.5);
    }
    const auto& latest = monitor->processes().latest();
    ASSERT_TRUE(latest);
    const AppUsage* terminal = nullptr;
    for (const AppUsage& app : latest->apps)
        terminal = app.name == "org.example.Terminal" ? &app : terminal;
    ASSERT_NE(terminal, nullptr);
    EXPECT_NEAR(terminal->cpu, 47, 0.5);
    EXPECT_NEAR(terminal->items.at(0).cpu, 21, 0.5) << "the shell's own";
}

} // namespace
} // namespace tallyvane
