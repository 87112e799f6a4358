// The system monitor's CPU readings of the last fifteen minutes, on a fake machine whose busy share
// the test sets, under a manual clock.

#include <gtest/gtest.h>

#include "Tallyvane/System/Widgets/tests/SystemHarness.h"

namespace tallyvane {
namespace {

// Drives the monitor through timed passes and checks how its readings are averaged, dropped by age
// and kept after a stop; values() strips their times, so one assertion compares a whole history.
class RecentCPU : public SystemHarness {
protected:
    std::vector<double> values() const
    {
        std::vector<double> result;
        for (const auto& reading : monitor->recentCPU())
            result.push_back(reading.value);
        return result;
    }
};

TEST_F(RecentCPU, AveragesItsWindowAndKeepsFifteenMinutes)
{
    machine->set(100, {}); // 10 %
    makeMonitor().start(false);
    settle();
    // Passes at 0, 5 and 10 s give two readings, since a busy share needs two counts to compare.
    run(10);
    ASSERT_EQ(values(), (std::vector<double> { 10, 10 })) << "the first pass reads no CPU";
    machine->set(200, {});
    run(5);
    ASSERT_EQ(values(), (std::vector<double> { 10, 10, 20 }));
    const Date last = monitor->recentCPU().back().time;
    EXPECT_EQ(monitor->averageCPU(last, 2), 20);
    // (10 + 20) / 2 = 15.
    EXPECT_EQ(monitor->averageCPU(last, 3), 15) << "the window and 2 s more reach the reading 5 s before";
    // 30 s and 2 s more reach back only to 8 s after the last reading.
    EXPECT_FALSE(monitor->averageCPU(last + Seconds(40), 30)) << "no reading in the window";

    // Longer than the 900 s kept, so both readings of 10 must age out.
    clock.advance(Seconds(1000));
    settle();
    const auto& recent = monitor->recentCPU();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(values().front(), 20) << "the first readings are gone";
    EXPECT_GE(recent.front().time, recent.back().time - Seconds(900));
    EXPECT_LT(recent.front().time, recent.back().time - Seconds(890)) << "but the last fifteen minutes are kept";

    // A copy taken before the stop, so the comparison can show a loss.
    const auto kept = values();
    monitor->stop();
    EXPECT_EQ(values(), kept) << "stop keeps the readings";
}

} // namespace
} // namespace tallyvane
