/*
 * Checks that ProcStat::cpuTicks folds the "cpu" line of /proc/stat into four sums, in the order
 * user, system, idle, nice, or returns nothing when that line is absent or broken. Stored and
 * hand-made text pin the exact figures; the live read checks only that they are plausible.
 */
#include <string>

#include <gtest/gtest.h>

#include "Platform/Linux/ProcStat.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;

TEST(ProcStat, ReadsTheAggregateLine)
{
    const auto ticks = ProcStat::cpuTicks(testData("proc-stat.txt"));
    ASSERT_TRUE(ticks);
    // user; system + irq + softirq + steal; idle + iowait; nice. Guest stays inside user.
    EXPECT_EQ(*ticks, (CPUCounters::Ticks { 22321, 5136 + 11 + 100 + 851, 505105 + 296, 7 }));
}

TEST(ProcStat, RefusesBrokenText)
{
    const char* max = "18446744073709551615";
    struct Case {
        const char* what;
        std::string text;
        std::optional<CPUCounters::Ticks> expected;
    };
    // The columns come as user, nice, system, idle, so 1 2 3 4 turns into { 1, 3, 4, 2 }. In the
    // last case the system column still fits in 64 bits by itself; adding the irq column, 6, is
    // what overflows.
    const Case cases[] = {
        { "old kernel, four fields", "cpu 1 2 3 4\n", CPUCounters::Ticks { 1, 3, 4, 2 } },
        { "tab separated", "cpu\t1 2 3 4 5 6 7 8 9 10", CPUCounters::Ticks { 1, 3 + 6 + 7 + 8, 4 + 5, 2 } },
        { "per-core lines only", "cpu0 1 2 3 4\ncpu1 1 2 3 4\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "three fields", "cpu 1 2 3\n", std::nullopt },
        { "not a number", "cpu 1 2 x 4\n", std::nullopt },
        { "negative", "cpu 1 2 -3 4\n", std::nullopt },
        { "beyond 64 bits", "cpu 1 2 3 18446744073709551616\n", std::nullopt },
        { "sum beyond 64 bits", std::string("cpu 1 2 ") + max + " 4 5 6\n", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcStat::cpuTicks(c.text), c.expected) << c.what;
}

TEST(ProcStat, ReadsThisMachine)
{
    const auto first = ProcStat::cpuTicks(AppFiles::readBytes("/proc/stat", 1 << 20).value_or(""));
    ASSERT_TRUE(first);
    const auto second = ProcStat::cpuTicks(AppFiles::readBytes("/proc/stat", 1 << 20).value_or(""));
    ASSERT_TRUE(second);
    // Two reads this close together may fall within one tick, so equal figures pass.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_GE((*second)[i], (*first)[i]) << i;
    EXPECT_GT((*first)[CPUCounters::idle], 0u);
}
