// CPU time of processes that ended between two reads comes back through the count of reaped
// children of the process that waited for them. What the ended processes' own readings counted
// before must not be counted again, however deep the chain (a shell runs make, make runs the
// compiler, and both end before the next read).

#include <gtest/gtest.h>

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/Widgets/tests/SystemHarness.h"

namespace tallyvane {
namespace {

class ReapedChildrenTest : public SystemHarness {
protected:
    void SetUp() override
    {
        SystemHarness::SetUp();
        startAtRest();
    }
    void spawn(std::int32_t pid, std::int32_t ppid, const char* name)
    {
        addProcess(pid, ppid, name, clock.now(), 1u << 20);
    }
    // The process ends and its parent waits for it: the parent's count of reaped children grows by
    // the process's own time and that of the children it had reaped.
    void reap(std::int32_t pid)
    {
        const auto ended = table->entries.at(pid);
        table->entries.erase(pid);
        auto& parent = table->entries.at(ended.ppid);
        parent.childNanos = parent.childNanos.value_or(0) + ended.cpuNanos.value_or(0) + ended.childNanos.value_or(0);
    }
    // Moves time on in half seconds while `pid` keeps a whole core busy.
    void busy(std::int32_t pid, double seconds)
    {
        for (double passed = 0; passed < seconds; passed += 0.5) {
            table->spend(pid, 500'000'000);
            run(0.5);
        }
    }
    // Moves time on until the next read has been published (reads come every 10 s, give or
    // take the young-process watch's step).
    void untilNextRead()
    {
        const Date published = monitor->processes().latest()->time;
        for (int step = 0; step < 30 && monitor->processes().latest()->time == published; ++step)
            run(0.5);
    }
    double toolsCPU() const
    {

        for (const auto& row : SystemReadings::topApps(monitor->processes().latest(), true, 6))
            if (row.name == "Command-line tools")
                return row.value;
        return -1;
    }
};

TEST_F(ReapedChildrenTest, AChainThatEndsBetweenReadsIsCountedOnce)
{
    ticks->set(62'500 / 1000 + 125, {}); // the compiler keeps one more core busy
    spawn(200, 100, "make");
    spawn(300, 200, "compiler");
    busy(300, 9.5);
    untilNextRead(); // it sees both
    ASSERT_NEAR(toolsCPU(), 150, 5) << "the builder's half core and the compiler's core";

    busy(300, 5);
    reap(300);
    reap(200);
    untilNextRead(); // only the builder is left
    EXPECT_NEAR(toolsCPU(), 100, 5) << "the builder's half core and the compiler's last five seconds";
}

TEST_F(ReapedChildrenTest, WhatEndedIsCountedInTheReadAfterItOnly)
{
    ticks->set(62'500 / 1000 + 125, {});
    spawn(200, 100, "make");
    spawn(300, 200, "compiler");
    busy(300, 9.5);
    untilNextRead();
    busy(300, 5);
    reap(300);
    reap(200);
    untilNextRead();
    ASSERT_NEAR(toolsCPU(), 100, 5);

    spawn(400, 100, "compiler");
    busy(400, 5);
    reap(400);
    untilNextRead();
    EXPECT_NEAR(toolsCPU(), 100, 5) << "the builder's half core and the new compiler's five seconds, the chain "
                                       "having been counted in the read before";
}

TEST_F(ReapedChildrenTest, AProcessStartedAndEndedBetweenReadsIsCountedThroughItsReaper)
{
    ticks->set(62'500 / 1000 + 88, {}); // seven tenths of a core more (125 ticks a core)
    spawn(200, 100, "make");
    busy(200, 5);
    spawn(300, 200, "compiler");
    busy(300, 2);
    reap(300);
    reap(200);
    untilNextRead();
    EXPECT_NEAR(toolsCPU(), 120, 5) << "the builder's half core and seven busy seconds of ten";
}

// The shell ends first and leaves its work to the subreaper above the builder (the user's
// manager), which reaps it: the work's past time, counted while it ran, is in the subreaper's count
// of reaped children, not the builder's, and is not counted again.
TEST_F(ReapedChildrenTest, AnOrphansPastIsNotCountedAgainWhereItWasReaped)
{
    const std::string apps = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
    table->cgroups[90] = apps + "app-org.example.Session-2.scope";
    table->cgroups[150] = apps + "app-org.example.Builder-3.scope";
    addProcess(90, 1, "manager", clock.now() - Seconds(7200), 1u << 20);
    spawn(150, 90, "make");
    ticks->set(62'500 / 1000 + 63, {}); // the tools' half core and the work's, one core of eight
    spawn(200, 150, "sh");
    spawn(300, 200, "work");
    busy(300, 9.5);
    untilNextRead();

    reap(200);
    table->entries.at(300).ppid = 90;
    busy(300, 5);
    reap(300);
    untilNextRead();
    const auto cpuOf = [&](const char* name) {
        for (const auto& app : monitor->processes().latest()->apps)
            if (app.name == name)
                return app.cpu;
        return -1.0;
    };
    EXPECT_NEAR(cpuOf("org.example.Session"), 50, 5) << "the work's last five seconds, not its whole life";
    EXPECT_NEAR(cpuOf("org.example.Builder"), 0, 5);
    EXPECT_NEAR(toolsCPU(), 50, 5) << "the tools' half core";
}

// An application in a unit of its own whose processes all end between two reads: what they used
// since the read before is in the unit's cgroup while its manager keeps it, and in the folder that
// held it once removed, as well as in the launcher's count of reaped children. It counts where it
// was spent, in the application, not the launcher, and not nowhere.
TEST_F(ReapedChildrenTest, AUnitWhoseProcessesAllEndedIsCreditedItsLastInterval)
{
    ticks->set(62'500 / 1000 + 125, {}); // room for the builder's half core and the player's core
    const std::string apps = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
    const auto cpuOf = [&](const char* name) {
        for (const auto& app : monitor->processes().latest()->apps)
            if (app.name == name)
                return app.cpu;
        return 0.0;
    };
    for (const bool removed : { false, true }) {
        SCOPED_TRACE(removed ? "the unit removed" : "the unit kept");
        const std::int32_t pid = removed ? 401 : 400;
        const std::string unit = apps + "app-org.example.Player-" + std::to_string(pid) + ".scope";
        table->cgroups[pid] = unit;
        table->spendInUnit(unit, 0);
        spawn(pid, 100, "player");
        const auto play = [&](double seconds) {
            for (double passed = 0; passed < seconds; passed += 0.5) {
                table->spend(pid, 500'000'000);
                table->spendInUnit(unit, 500'000'000);
                run(0.5);
            }
        };
        play(9.5);
        untilNextRead();
        ASSERT_GT(cpuOf("org.example.Player"), 50) << "seen busy";

        untilNextRead();
        play(5);
        reap(pid);
        if (removed)
            table->removeUnit(unit);
        untilNextRead();
        EXPECT_NEAR(cpuOf("org.example.Player"), 50, 5) << "its last five seconds of ten";
        EXPECT_NEAR(toolsCPU(), 50, 5) << "the builder's own half core";
        untilNextRead();
        EXPECT_NEAR(cpuOf("org.example.Player"), 0, 1e-9);
    }
}

} // namespace
} // namespace tallyvane
