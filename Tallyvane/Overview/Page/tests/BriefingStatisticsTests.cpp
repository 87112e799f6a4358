/*
 * Checks the plain calculations behind the briefing: the usual range of a set of values, the
 * merging of repeated names and the label of a project row. Each works on its arguments alone, so
 * the tests are tables of input and expected result with no set-up.
 */
#include "Tallyvane/Overview/Page/BriefingStatistics.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tallyvane {
namespace {

using BriefingStatistics::ClosedRange;

TEST(BriefingStatistics, TheUsualRangeIsTheMiddleHalfOfThePositiveValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> values;
        std::optional<ClosedRange> range;
    };
    // The a1 and a4 in the names are zero-based places among the sorted positive values. They
    // agree with n / 4 and 3 * n / 4 rounded down: eight values give places 2 and 6, so 1 to 8
    // yields 3 and 7. Fewer than six positive values give no range.
    const std::vector<Case> cases {
        { "empty", {}, std::nullopt },
        { "zeros and negatives only", { 0, -1, 0, -5, 0, 0, -2 }, std::nullopt },
        { "five positive values", { 5, 4, 3, 2, 1 }, std::nullopt },
        { "six, in any order: a1 ... a4", { 60, 10, 50, 20, 40, 30 }, ClosedRange { 20, 50 } },
        { "seven: a1 ... a5", { 1, 2, 3, 4, 5, 6, 7 }, ClosedRange { 2, 6 } },
        { "eight: a2 ... a6", { 8, 7, 6, 5, 4, 3, 2, 1 }, ClosedRange { 3, 7 } },
        { "zeros do not count towards the five", { 0, 1, 0, 2, 0, 3, 0, 4, 0, 5 }, std::nullopt },
        { "NaN and negatives are dropped", { nan, -3, 1, 2, 3, 4, 5, 6, nan }, ClosedRange { 2, 5 } },
        { "repeated values", { 7, 7, 7, 7, 7, 7 }, ClosedRange { 7, 7 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(BriefingStatistics::usualRange(testCase.values), testCase.range);
    }
}

TEST(BriefingStatistics, ARepeatedNameKeepsItsLargerValue)
{
    // Both orders are tried, so neither "first wins" nor "last wins" would pass.
    for (const auto& pairs : { std::vector<std::pair<std::string, double>> { { "Firefox", 3 }, { "Firefox", 7 } },
             std::vector<std::pair<std::string, double>> { { "Firefox", 7 }, { "Firefox", 3 } } }) {
        const auto table = BriefingStatistics::largerValues(pairs);
        ASSERT_EQ(table.size(), 1U);
        EXPECT_EQ(table.at("Firefox"), 7);
    }
    // A different case or a trailing space makes a separate key.
    const auto exact = BriefingStatistics::largerValues({ { "firefox", 1 }, { "Firefox", 2 }, { "Firefox ", 3 } });
    EXPECT_EQ(exact.size(), 3U) << "names compare as exact texts";
}

TEST(BriefingStatistics, ProjectRowsStartWithTheirToolLabel)
{
    EXPECT_EQ(BriefingStatistics::projectToolLabel(true), "Claude");
    EXPECT_EQ(BriefingStatistics::projectToolLabel(false), "Codex");
}

} // namespace
} // namespace tallyvane
