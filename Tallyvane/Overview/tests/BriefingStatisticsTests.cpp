/*
 * Checks the median, the usual range and the merge of repeated names by feeding in small lists,
 * many of them with a size or a value right at a limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Tallyvane/Overview/BriefingStatistics.h"

namespace tallyvane {
namespace {

using BriefingStatistics::Range;

// The result is the sorted list's element at index n / 2, hence a value from the list itself: 1,
// 2, 3, 4 gives index 2, which is 3 and not 2.5.
TEST(BriefingStatistics, MedianTakesTheUpperMiddleWithoutAveraging)
{
    const struct {
        std::vector<double> values;
        std::optional<double> median;
    } cases[] = {
        { {}, std::nullopt },
        { { 7 }, 7 },
        { { 4, 1, 3 }, 3 },
        { { 1, 2, 3, 4 }, 3 },
        { { 4, 3, 2, 1 }, 3 },
        { { -70, -65, -60, -55 }, -60 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BriefingStatistics::median(c.values), c.median) << c.values.size() << " values";
}

TEST(BriefingStatistics, UsualRangeNeedsMoreThanFivePositiveValues)
{
    // NaN > 0 is false, so a test for positive values drops it; in a sort it would break the
    // ordering the algorithm relies on.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bounds match the sorted positive values at indexes n / 4 and 3n / 4, cut to whole
    // numbers: eight values give indexes 2 and 6, so 3 to 7.
    const struct {
        std::vector<double> values;
        std::optional<Range> range;
    } cases[] = {
        { {}, std::nullopt },
        { { 0, 0, -1, -2, 0, 0, 0 }, std::nullopt },
        { { 5, 4, 3, 2, 1 }, std::nullopt },
        { { 6, 5, 4, 3, 2, 1 }, Range { 2, 5 } },
        { { 1, 2, 3, 4, 5, 6, 7 }, Range { 2, 6 } },
        { { 8, 1, 7, 2, 6, 3, 5, 4 }, Range { 3, 7 } },
        // Zeros, negatives and NaN do not count towards the six.
        { { 0, 1, 0, 2, 0, 3, 0, 4, 0, 5 }, std::nullopt },
        { { nan, 1, 2, 3, 4, 5, -3 }, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BriefingStatistics::usualRange(c.values), c.range) << c.values.size() << " values";
}

// Keeping the last value seen would pass the first check and fail the second.
TEST(BriefingStatistics, RepeatedNamesKeepTheLargerValueInEitherOrder)
{
    EXPECT_EQ(BriefingStatistics::largerValues({ { "Mail", 3 }, { "Mail", 7 }, { "Files", 1 } }),
        (std::map<std::string, double> { { "Files", 1 }, { "Mail", 7 } }));
    EXPECT_EQ(BriefingStatistics::largerValues({ { "Mail", 7 }, { "Mail", 3 } }),
        (std::map<std::string, double> { { "Mail", 7 } }));
}

} // namespace
} // namespace tallyvane
