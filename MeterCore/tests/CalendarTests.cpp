#include <gtest/gtest.h>

#include "MeterCore/Calendar.h"

using namespace tallyvane;

TEST(Calendar, UnknownOrMalformedZonesAreRefused)
{
    EXPECT_FALSE(Calendar::named("Mars/Olympus"));
    EXPECT_FALSE(Calendar::named(""));
    EXPECT_TRUE(Calendar::named("Europe/Berlin"));
}

TEST(Calendar, LocalFieldsAndStartOfDay)
{
    const auto berlin = *Calendar::named("Europe/Berlin");
    const auto instant = dateFromUnixSeconds(1'740'823'200.25); // 2025-03-01T10:00:00.25Z, a Saturday
    const auto local = berlin.local(instant);
    EXPECT_EQ(local.year, 2025);
    EXPECT_EQ(local.month, 3);
    EXPECT_EQ(local.day, 1);
    EXPECT_EQ(local.hour, 11);
    EXPECT_DOUBLE_EQ(local.second, 0.25);
    EXPECT_EQ(local.weekday, 7);
    EXPECT_EQ(berlin.startOfDay(instant), dateFromUnixSeconds(1'740'783'600)); // 2025-02-28T23:00Z
    EXPECT_EQ(berlin.instant(local), instant);
}

TEST(Calendar, DaysAcrossDaylightSavingChanges)
{
    const auto berlin = *Calendar::named("Europe/Berlin");
    // 2025-03-30 has 23 hours in Berlin, 2025-10-26 has 25.
    const auto spring = berlin.instant(2025, 3, 30, 12);
    EXPECT_EQ(berlin.startOfNextDay(spring) - berlin.startOfDay(spring), Seconds(23 * 3600));
    const auto autumn = berlin.instant(2025, 10, 26, 12);
    EXPECT_EQ(berlin.startOfNextDay(autumn) - berlin.startOfDay(autumn), Seconds(25 * 3600));
    // 02:30 does not exist on the spring day: it moves forward to 03:30 (01:30Z).
    EXPECT_EQ(berlin.instant(2025, 3, 30, 2, 30), dateFromUnixSeconds(1'743'298'200));
    // 02:30 happens twice on the autumn day: the earlier one (00:30Z) is taken.
    EXPECT_EQ(berlin.instant(2025, 10, 26, 2, 30), dateFromUnixSeconds(1'761'438'600));
    EXPECT_EQ(berlin.addingDays(spring, 1), berlin.instant(2025, 3, 31, 12));
    EXPECT_TRUE(berlin.isSameDay(berlin.instant(2025, 3, 30, 0, 0), berlin.instant(2025, 3, 30, 23, 59)));
    EXPECT_EQ(berlin.offset(autumn), Seconds(3600));
}

TEST(Calendar, CurrentFollowsTheTzVariable)
{
    ::setenv("TZ", "Asia/Kolkata", 1);
    EXPECT_EQ(Calendar::current().zoneName(), "Asia/Kolkata");
    ::setenv("TZ", "Nowhere/Special", 1);
    EXPECT_NO_THROW(Calendar::current());
    ::unsetenv("TZ");
}
