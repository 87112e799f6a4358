/*
 * Checks how battery and storage readings, kept in time buckets, become the rates and text rows of
 * a page. Two helpers build the buckets by hand, and the tests pass them to the functions of
 * BatteryStorage, with a fixed present time where the result depends on one. The texts are
 * compared exactly, so rounding, signs and separators are part of what is checked. The drain is
 * computed in one call and worded in another, and the rows take the latest values and the history
 * as separate arguments.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tallyvane/System/Page/BatteryStorage.h"

namespace tallyvane {
namespace {

// With a count of 1 for each key, a bucket's average equals the value given here, so the tests can
// write plain readings. A key left out has neither sum nor count, which stands for a reading that
// was not taken.
GaugeBucket batteryBucket(double start, std::map<std::string, double> values, std::int64_t seconds = 60)
{
    GaugeBucket result;
    result.start = dateFromUnixSeconds(start);
    result.seconds = seconds;
    for (const auto& [key, value] : values) {
        result.sums[key] = value;
        result.counts[key] = 1;
    }
    return result;
}

GaugeBucket onBattery(double start, double charge, double external = 0)
{
    return batteryBucket(start, { { "battery.charge", charge }, { "battery.external", external } });
}

TEST(BatteryStorage, DrainCountsOnlyNeighboursBothOnBatteryWithoutChargingOrLongGaps)
{
    // Three hours of minute buckets losing 6 points: 2 % an hour.
    std::vector<GaugeBucket> steady;
    for (int minute = 0; minute <= 180; ++minute)
        steady.push_back(onBattery(minute * 60.0, 80 - minute / 30.0));
    const auto drain = BatteryStorage::batteryDrain(steady, dateFromUnixSeconds(0));
    ASSERT_TRUE(drain);
    EXPECT_NEAR(*drain, 2, 1e-9);
    EXPECT_EQ(BatteryStorage::drainText(*drain), "2% an hour \u00b7 ~50 h from full");

    // Pairs that rose, ran on the charger or lie 3,701 s apart add neither hours nor drop.
    std::vector<GaugeBucket> skipped { onBattery(0, 80), onBattery(60, 81), onBattery(120, 80, 0.6), onBattery(180, 70),
        onBattery(3881, 60) };
    // The 31 buckets span 30 minutes and fall from 50 to 49, so 1 point in half an hour gives 2 %
    // an hour. The step into them, from 3,881 s to 10,000 s, is again too long to count; otherwise
    // its 10 points would swamp the result.
    for (int minute = 0; minute <= 30; ++minute)
        skipped.push_back(onBattery(10'000 + minute * 60.0, 50 - minute / 30.0));
    const auto onlyLast = BatteryStorage::batteryDrain(skipped, dateFromUnixSeconds(0));
    ASSERT_TRUE(onlyLast);
    EXPECT_NEAR(*onlyLast, 2, 1e-9);

    // 29 minutes on battery in the whole week: no drain; buckets before `since` do not count.
    steady.resize(30);
    // The first 30 buckets enclose 29 intervals of a minute. The half hour above was enough for a
    // result, so the least time on battery lies between the two.
    EXPECT_FALSE(BatteryStorage::batteryDrain(steady, dateFromUnixSeconds(0)));
    EXPECT_FALSE(BatteryStorage::batteryDrain({}, dateFromUnixSeconds(0)));
}

TEST(BatteryStorage, FullChargeHoursDivideByTheUnroundedDrainAndByOneAtOneOrLess)
{
    // The 1.6 row tells the two roundings apart: 100 / 1.6 is 62.5 and shows 63, while dividing by
    // the displayed 2 would show 50. At 0.4 the divisor is held at 1, giving 100 h instead of 250,
    // and the same limit keeps 0 from being a division by zero.
    const std::vector<std::pair<double, std::string>> cases {
        { 0, "0% an hour \u00b7 ~100 h from full" },
        { 0.4, "0% an hour \u00b7 ~100 h from full" },
        { 1, "1% an hour \u00b7 ~100 h from full" },
        { 1.6, "2% an hour \u00b7 ~63 h from full" },
        { 2.5, "3% an hour \u00b7 ~40 h from full" },
        { 12.5, "13% an hour \u00b7 ~8 h from full" },
    };
    for (const auto& [drain, text] : cases)
        EXPECT_EQ(BatteryStorage::drainText(drain), text) << drain;
}

TEST(BatteryStorage, BatteryRows)
{
    EXPECT_TRUE(BatteryStorage::hasNoBattery({ { "battery.present", 0 } }));
    // A missing reading is not taken as a missing battery; the value has to be present and 0.
    EXPECT_FALSE(BatteryStorage::hasNoBattery({}));
    // The charge is rounded, 63.5 to 64, but the minutes are cut: 135.9 gives 2 h 15 min, where
    // rounding would give 2 h 16 min. With no buckets there is no drain, and so no row for it.
    const auto rows = BatteryStorage::batteryRows(
        { { "battery.charge", 63.5 }, { "battery.minutes", 135.9 } }, "On battery", {}, dateFromUnixSeconds(0));
    const BatteryStorage::Rows expected { { "Now", "64% \u00b7 On battery" },
        { "system estimate", "2 h 15 min left" } };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(BatteryStorage::minutesLeftText(59), "0 h 59 min left");
    EXPECT_EQ(BatteryStorage::batteryRows({}, "Not yet observed", {}, dateFromUnixSeconds(0)).front().second,
        "\u2014 \u00b7 Not yet observed");
}

TEST(BatteryStorage, StorageTrendOverTheWeekWithASignAndTheFirstWeekday)
{
    const auto zone = *Calendar::named("UTC");
    const Date now = zone.instant(2026, 12, 13, 12); // a Sunday
    const double start = unixSeconds(now) - 604'800;
    // The bucket starting exactly a week before `now` is left out; counting it would give a fall
    // of 105 GB since Sunday. The trend therefore runs from Monday's 120 GB to 95 GB. The buckets
    // holding just a CPU reading are passed over, including the newest one.
    const std::vector<GaugeBucket> buckets { batteryBucket(start, { { "storage.important", 200e9 } }),
        batteryBucket(start + 86'400, { { "storage.important", 120e9 } }),
        batteryBucket(start + 90'000, { { "cpu.total", 3 } }),
        batteryBucket(start + 500'000, { { "storage.important", 95e9 } }),
        batteryBucket(start + 600'000, { { "cpu.total", 3 } }) };
    // Storage is shown in units of 10^9 bytes, but swap in units of 2^20: 536,870,912 / 1,048,576
    // is 512.
    const SystemReadings::Values latest { { "storage.important", 95e9 }, { "storage.total", 494e9 },
        { "memory.swap", 536'870'912 } };
    const BatteryStorage::Rows expected { { "Free", "95 GB of 494 GB" }, { "Trend", "\u221225 GB since Mon" },
        { "Swap on disk", "512 MB" } };
    EXPECT_EQ(BatteryStorage::storageRows(latest, buckets, now, zone), expected);

    const std::vector<GaugeBucket> rising { batteryBucket(start + 60, { { "storage.important", 95e9 } }),
        batteryBucket(start + 120, { { "storage.important", 96e9 } }) };
    EXPECT_EQ(BatteryStorage::storageRows({}, rising, now, zone)[1].second, "+1 GB since Sun");
    // One bucket has nothing to be compared with, so the trend row is absent and the swap row
    // moves up to index 1. Code that indexes the rows has to allow for this.
    const auto single = BatteryStorage::storageRows({}, { rising[0] }, now, zone);
    const BatteryStorage::Rows noTrend { { "Free", "\u2014 of \u2014" }, { "Swap on disk", "0 MB" } };
    EXPECT_EQ(single, noTrend);
}

// A fall too small to show a whole gigabyte reads as no change, "+0 GB", never "−0 GB".
TEST(BatteryStorage, AStorageTrendThatRoundsToNothingHasNoMinus)
{
    const auto zone = *Calendar::named("UTC");
    const Date now = zone.instant(2026, 12, 13, 12); // a Sunday
    const double start = unixSeconds(now) - 604'800;
    // The sign follows the rounded figure: a fall of 0.3 GB rounds to 0 and takes a plus, while
    // 0.6 GB rounds to 1 and keeps its minus.
    for (const auto& [fall, text] : { std::pair(0.0, "+0 GB since Sun"), std::pair(0.3e9, "+0 GB since Sun"),
             std::pair(1e3, "+0 GB since Sun"), std::pair(0.6e9, "\u22121 GB since Sun") }) {
        const std::vector<GaugeBucket> buckets { batteryBucket(start + 60, { { "storage.important", 95e9 } }),
            batteryBucket(start + 120, { { "storage.important", 95e9 - fall } }) };
        EXPECT_EQ(BatteryStorage::storageRows({}, buckets, now, zone)[1].second, text) << "a fall of " << fall << " B";
    }
}

} // namespace
} // namespace tallyvane
