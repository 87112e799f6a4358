/*
 * Checks the conversion of doubles to 64-bit whole numbers by rounding and by truncation,
 * including values that have none.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MeterCore/WholeNumbers.h"

using namespace tallyvane;

TEST(WholeNumbers, RoundsHalvesAwayFromZeroAndRefusesWhatHasNoWholeNumber)
{
    EXPECT_EQ(roundedHalfAwayFromZero(2.5), 3);
    EXPECT_EQ(roundedHalfAwayFromZero(-2.5), -3);
    EXPECT_EQ(roundedHalfAwayFromZero(-0.4), 0);
    // The largest double below 0.5. Adding 0.5 to it gives exactly 1, so rounding by that sum
    // would return 1.
    EXPECT_EQ(roundedHalfAwayFromZero(0.49999999999999994), 0);
    EXPECT_EQ(truncatedTowardZero(2.9), 2);
    EXPECT_EQ(truncatedTowardZero(-2.9), -2);
    for (const double bad : { std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 9223372036854775808.0 }) {
        EXPECT_EQ(roundedHalfAwayFromZero(bad), std::nullopt) << bad;
        EXPECT_EQ(truncatedTowardZero(bad), std::nullopt) << bad;
    }
    // -2^63 is the smallest 64-bit value and converts, while 2^63 above is one too large.
    EXPECT_EQ(truncatedTowardZero(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
}
