#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/CPUCounters.h"

using namespace tallyvane;
using Counters = std::vector<std::uint64_t>;

TEST(CPUCounters, Load)
{
    struct Case {
        const char* what;
        Counters previous;
        Counters current;
        int multiplier;
        std::optional<double> expected;
    };
    const Case cases[] = {
        { "non-idle share scaled", { 100, 100, 100, 100 }, { 110, 110, 180, 100 }, 8, 160 },
        { "nice counts as busy", { 0, 0, 0, 0 }, { 0, 0, 50, 50 }, 1, 50 },
        { "three counters", { 1, 2, 3 }, { 2, 3, 4 }, 1, std::nullopt },
        { "five counters", { 1, 2, 3, 4, 5 }, { 2, 3, 4, 5, 6 }, 1, std::nullopt },
        { "idle went down", { 100, 100, 100, 100 }, { 110, 110, 99, 100 }, 1, std::nullopt },
        { "nothing passed", { 5, 5, 5, 5 }, { 5, 5, 5, 5 }, 1, std::nullopt },
        { "beyond 32 bits", { 5'000'000'000, 0, 5'000'000'000, 0 }, { 5'000'000'050, 0, 5'000'000'150, 0 }, 1, 25 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPUCounters::load(c.previous, c.current, c.multiplier), c.expected) << c.what;
}

TEST(CPUCounters, UserSystemSplit)
{
    const Counters previous { 100, 100, 100, 100 };
    const Counters current { 130, 110, 150, 110 };
    const auto split = CPUCounters::userSystemSplit(previous, current, 5);
    ASSERT_TRUE(split);
    EXPECT_DOUBLE_EQ(split->user, 40);
    EXPECT_DOUBLE_EQ(split->system, 10);

    struct Case {
        const char* what;
        Counters previous;
        Counters current;
        double interval;
    };
    const Case refused[] = {
        { "interval 15", previous, current, 15 },
        { "interval 0", previous, current, 0 },
        { "negative interval", previous, current, -1 },
        { "NaN interval", previous, current, std::numeric_limits<double>::quiet_NaN() },
        { "a counter went down", previous, { 130, 99, 150, 110 }, 5 },
        { "zero sum", previous, previous, 5 },
        { "three counters", { 1, 2, 3 }, { 4, 5, 6 }, 5 },
    };
    for (const auto& c : refused)
        EXPECT_EQ(CPUCounters::userSystemSplit(c.previous, c.current, c.interval), std::nullopt) << c.what;
    EXPECT_TRUE(CPUCounters::userSystemSplit(previous, current, 14.9));
}
