#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "Tallyvane/Model/WakeAlignment.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

struct AlignmentCase {
    double delay;
    std::chrono::nanoseconds now;
    std::optional<std::chrono::milliseconds> expected;
};

TEST(WakeAlignment, WholeSecondWaitsEndOnTheNearestWholeSecond)
{
    const AlignmentCase cases[] = {
        { 1, 100s + 10ms, 990ms },
        { 1, 100s, 1000ms },
        { 1, 100s + 600ms, 1400ms }, // 101.6 is nearer to 102 than to 101
        { 1, 100s + 499'999'999ns, 501ms }, // never before the second it aims at
        { 2, 100s + 2ms, 1998ms },
        { 5, 100s + 300ms, 4700ms },
        { 1800, 100s + 250ms, 1'799'750ms },
    };
    for (const auto& item : cases)
        EXPECT_EQ(WakeAlignment::delay(Seconds(item.delay), item.now), item.expected)
            << item.delay << " s at " << item.now.count() << " ns";
}

TEST(WakeAlignment, OtherWaitsKeepTheirLength)
{
    for (const double delay :
        { 0.25, 0.0, 0.999, 1.5, 2.5, -1.0, 1e9, std::numeric_limits<double>::quiet_NaN(), HUGE_VAL })
        EXPECT_EQ(WakeAlignment::delay(Seconds(delay), 100s + 123ms), std::nullopt) << delay;
}

// A loop that waits again a few milliseconds after each wake: the one-second steps, the
// two-second updates and the five-second passes all land on the same whole seconds, and each
// keeps its cadence.
TEST(WakeAlignment, LoopsThatWaitAgainShareTheirWakeUps)
{
    for (const std::int64_t step : { 1, 2, 5 }) {
        std::chrono::nanoseconds wake = 100s + 371ms; // the loop's first wait starts off the grid
        std::chrono::nanoseconds previous {};
        for (int round = 0; round < 12; ++round) {
            const auto now = wake + 3ms; // the work done after waking
            const auto delay = WakeAlignment::delay(Seconds(double(step)), now);
            ASSERT_TRUE(delay.has_value());
            previous = wake;
            wake = now + *delay;
            EXPECT_EQ(wake % 1s, 0ns) << "step " << step << " round " << round;
            if (round > 0) {
                EXPECT_EQ(wake - previous, std::chrono::seconds(step)) << "step " << step << " round " << round;
            }
        }
    }
}

} // namespace
