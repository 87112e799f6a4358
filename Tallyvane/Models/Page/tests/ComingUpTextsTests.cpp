#include <gtest/gtest.h>

#include "Tallyvane/Models/Page/ComingUpTexts.h"
#include "Tallyvane/Models/Page/tests/ModelPageTestSupport.h"

namespace tallyvane {
namespace {

using namespace pagetest;

TEST(ComingUpTexts, Countdown)
{
    const Date now = dateFromUnixSeconds(kCycleStart);
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>> { { 3599, "in 59 min" },
             { 30, "in 1 min" }, { 3600, "in 1 h 0 min" }, { 86'340, "in 23 h 59 min" }, { 11'100, "in 3 h 5 min" },
             { 86'400, "in 1.0 days" }, { 129'600, "in 1.5 days" } })
        EXPECT_EQ(ComingUpTexts::countdown(now + Seconds(seconds), now), text) << seconds;
}

TEST(ComingUpTexts, ResetTimeNamesTodayTheWeekdayOrTheDate)
{
    const Date now = hoursAfter(kCycleStart, 9); // Monday 09:00
    const auto format = usFormat();
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 14.5), now, now, format), "Today 2:30 PM");
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 3 * 24 + 14.5), now, now, format), "Thu 2:30 PM");
    EXPECT_EQ(ComingUpTexts::resetTime(hoursAfter(kCycleStart, 8 * 24 + 14.5), now, now, format), "Dec 15 2:30 PM");
}

} // namespace
} // namespace tallyvane
