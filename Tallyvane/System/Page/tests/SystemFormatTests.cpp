/*
 * Pins the exact texts shown for memory, storage and percentages, and the way a stored period text
 * becomes a period with a start time. The format cases sit close to a rounding or unit boundary,
 * and input without a usable number expects an em dash. The tests share no state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Tallyvane/System/Page/SystemFormat.h"
#include "Tallyvane/System/Page/SystemPeriod.h"

namespace tallyvane {
namespace {

TEST(SystemFormat, MemoryBytesSwitchToGigabytesAtExactlyTwoToTheThirty)
{
    // The unit is chosen from the raw byte count, before rounding: 1'073'741'823 is one byte short
    // of a gigabyte, stays in megabytes and rounds up to "1024 MB".
    const std::pair<double, const char*> cases[] {
        { 0, "0 MB" },
        { 536'870'912, "512 MB" },
        { 1'073'741'823, "1024 MB" },
        { 1'073'741'824, "1.0 GB" },
        { 1'610'612'736, "1.5 GB" },
        { 17'179'869'184, "16.0 GB" },
        { NAN, "\u2014" },
        { INFINITY, "\u2014" },
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(SystemFormat::bytes(bytes), expected) << bytes;
}

TEST(SystemFormat, StorageIsDecimalGigabytesWithoutDecimals)
{
    EXPECT_EQ(SystemFormat::storage(499'999'999.0), "0 GB");
    EXPECT_EQ(SystemFormat::storage(500'000'001.0), "1 GB");
    // Tells the two units apart: divided by 10^9 this is 994.66, but divided by 2^30 it would be
    // 926.35.
    EXPECT_EQ(SystemFormat::storage(994'662'584'320.0), "995 GB");
    // Exact halves go to the even neighbour, as printf rounds them.
    EXPECT_EQ(SystemFormat::storage(500'000'000.0), "0 GB");
    EXPECT_EQ(SystemFormat::storage(2'500'000'000.0), "2 GB");
    EXPECT_EQ(SystemFormat::storage(3'500'000'000.0), "4 GB");
    EXPECT_EQ(SystemFormat::storage(std::nullopt), "\u2014");
}

TEST(SystemFormat, PercentAndInstalledRoundHalvesAwayFromZero)
{
    EXPECT_EQ(SystemFormat::percent(19.9), "20%");
    // 12.5 is exact in binary, so this is a true half; rounding to even would give 12%.
    EXPECT_EQ(SystemFormat::percent(12.5), "13%");
    EXPECT_EQ(SystemFormat::percent(0.49), "0%");
    EXPECT_EQ(SystemFormat::percent(NAN), "\u2014");
    EXPECT_EQ(SystemFormat::installedGigabytes(17'179'869'184.0), "16");
    EXPECT_EQ(SystemFormat::installedGigabytes(1'610'612'736.0), "2");
    EXPECT_EQ(SystemFormat::installedGigabytes(24.5 * SystemFormat::kGiB), "25");
}

TEST(SystemPeriod, StoredTextsOtherThanTodayAndWeekReadAsNow)
{
    EXPECT_EQ(SystemPeriods::fromRawValue("today"), SystemPeriod::today);
    EXPECT_EQ(SystemPeriods::fromRawValue("week"), SystemPeriod::week);
    EXPECT_EQ(SystemPeriods::fromRawValue("month"), SystemPeriod::now);
    EXPECT_EQ(SystemPeriods::fromRawValue(std::nullopt), SystemPeriod::now);
    EXPECT_FALSE(SystemPeriods::isRawValue("month"));
    // 00:20 in Berlin is still 23:20 UTC on 9 March, so a start taken from the UTC day would fail
    // below.
    const auto zone = *Calendar::named("Europe/Berlin");
    // 00:20 local on 2026-03-10: "today" starts at local midnight, "week" 604,800 s back.
    const Date now = zone.instant(2026, 3, 10, 0, 20);
    EXPECT_EQ(*SystemPeriods::start(SystemPeriod::today, now, zone), zone.instant(2026, 3, 10));
    EXPECT_EQ(*SystemPeriods::start(SystemPeriod::week, now, zone), now - Seconds(604'800));
    EXPECT_FALSE(SystemPeriods::start(SystemPeriod::now, now, zone));
}

} // namespace
} // namespace tallyvane
