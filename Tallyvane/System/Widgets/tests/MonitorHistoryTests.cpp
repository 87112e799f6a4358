// What the monitors keep of the last fifteen minutes: the system monitor's CPU readings, on a fake
// machine whose busy share the test sets, and the process monitor's snapshots; under a manual clock.

#include <gtest/gtest.h>

#include "Tallyvane/System/ProcessMonitor.h"
#include "Tallyvane/System/Widgets/tests/SystemHarness.h"

namespace tallyvane {
namespace {

class MonitorHistory : public SystemHarness {
protected:
    std::vector<double> values() const
    {
        std::vector<double> result;
        for (const auto& reading : monitor->recentCPU())
            result.push_back(reading.value);
        return result;
    }
};

TEST_F(MonitorHistory, CPUReadingsAverageTheirWindowAndStayFifteenMinutes)
{
    machine->set(100, {}); // 10 %
    // The busy share is a difference between two tick counts, so only the passes at 5 and 10 s
    // give readings.
    makeMonitor().start(false);
    settle();
    run(10);
    ASSERT_EQ(values(), (std::vector<double> { 10, 10 })) << "the first pass reads no CPU";
    machine->set(200, {});
    run(5);
    ASSERT_EQ(values(), (std::vector<double> { 10, 10, 20 }));
    const Date last = monitor->recentCPU().back().time;
    // Readings lie 5 s apart. A 2 s window with its 2 s margin spans 4 s and holds only the 20; a
    // 3 s window spans 5 s and takes in the 10 before it, so (10 + 20) / 2 = 15.
    EXPECT_EQ(monitor->averageCPU(last, 2), 20);
    EXPECT_EQ(monitor->averageCPU(last, 3), 15) << "the window and 2 s more reach the reading 5 s before";
    EXPECT_FALSE(monitor->averageCPU(last + Seconds(40), 30)) << "no reading in the window";

    clock.advance(Seconds(1000));
    settle();
    const auto& recent = monitor->recentCPU();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(values().front(), 20) << "the first readings are gone";
    // The oldest reading kept must lie between 890 and 900 s before the newest: one bound catches
    // too little trimming, the other too much.
    EXPECT_GE(recent.front().time, recent.back().time - Seconds(900));
    EXPECT_LT(recent.front().time, recent.back().time - Seconds(890)) << "but the last fifteen minutes are kept";

    // A copy, so the comparison after the stop is not of the live list with itself.
    const auto kept = values();
    monitor->stop();
    EXPECT_EQ(values(), kept) << "stop keeps the readings";
}

TEST_F(MonitorHistory, SnapshotsStayFifteenMinutesAndClearingEmptiesThem)
{
    auto& processes = makeMonitor().processes();
    const Date start = clock.now();
    const auto takeAt = [&processes, start](double seconds) {
        ProcessUsageSnapshot snapshot;
        snapshot.time = start + Seconds(seconds);
        processes.takeReading(snapshot, snapshot.time);
    };
    takeAt(0);
    takeAt(899);
    EXPECT_EQ(processes.live().size(), 2U);
    // At 899 s the first snapshot was still within the limit; now it is exactly 900 s old, which
    // already drops it, while the second is 1 s old.
    takeAt(900);
    ASSERT_EQ(processes.live().size(), 2U) << "the read 900 s later leaves the first";
    EXPECT_EQ(processes.live().front().time, start + Seconds(899));
    EXPECT_EQ(processes.latest()->time, start + Seconds(900));

    processes.clearHistory();
    EXPECT_TRUE(processes.live().empty());
    EXPECT_FALSE(processes.latest());
    EXPECT_TRUE(processes.archive().buckets.empty());
}

} // namespace
} // namespace tallyvane
