/*
 * Checks how a range choice becomes start and end instants, how stored view state is read and
 * repaired, and how minute buckets become table rows, shares and chart points. Instants are built
 * from Berlin wall time and "now" is passed in as an argument, so the results depend on neither
 * the machine's zone nor its clock. Range bounds and row sums are table-driven, with a case struct
 * feeding one parameterised test each. The row cases take their interval from BandwidthRange and
 * hand it to AppActivityRows::build, so a changed range rule shows up in the row sums too.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeterCore/tests/support/TemporaryHome.h"
#include "Platform/Qt/DefaultsStore.h"
#include "Tallyvane/Bandwidth/Page/AppActivityRows.h"
#include "Tallyvane/Bandwidth/Page/BandwidthRange.h"
#include "Tallyvane/Bandwidth/Page/BandwidthViewState.h"

using namespace tallyvane;

namespace {

const Calendar& berlin()
{
    // Built on first use, because kNoon below needs it during static initialisation, before main
    // runs.
    static const Calendar calendar = *Calendar::named("Europe/Berlin");
    return calendar;
}

// Takes Berlin wall time, so the same hour maps to different offsets on either side of a clock
// change.
Date at(int year, int month, int day, int hour = 0, int minute = 0, double second = 0)
{
    return berlin().instant(year, month, day, hour, minute, second);
}

struct RangeCase {
    // Becomes the last part of the test's name, so it must be unique within its list and hold only
    // letters, digits and underscores.
    const char* name;
    const char* range;
    // The instant the range is measured from. The cases vary it to land on month, year and clock
    // changes.
    Date now;
    // The stored custom bounds matter only for "custom". The other cases fill them with kNoon, or
    // with unrelated days to show that they are ignored.
    Date from;
    Date to;
    Date start;
    std::optional<Date> end; // none: now
};

class RangeMath : public testing::TestWithParam<RangeCase> { };

TEST_P(RangeMath, StartAndEnd)
{
    const auto& c = GetParam();
    // The range functions take the stored bounds as plain Unix seconds, the form in which the view
    // state keeps them.
    const double from = unixSeconds(c.from);
    const double to = unixSeconds(c.to);
    EXPECT_EQ(BandwidthRange::start(c.range, from, to, c.now, berlin()), c.start);
    EXPECT_EQ(BandwidthRange::end(c.range, from, to, c.now, berlin()), c.end.value_or(c.now));
}

const Date kNoon = at(2026, 3, 10, 12);

// Week and month count calendar days with today included: 7 days back from 1 April begins on 26
// March, and 30 days back from 1 March begins on 31 January. A custom range covers whole days from
// the earlier bound to the midnight after the later one, so 5 March and 3 March give 3 March to 6
// March, and an end past now is cut to now. On 25 October the day lasts 25 hours, so adding 24
// hours to midnight would stop at 23:00 instead of reaching the 26th.
INSTANTIATE_TEST_SUITE_P(Ranges, RangeMath,
    testing::Values(RangeCase { "recentFloorsToTheMinute", "recent", at(2026, 3, 10, 10, 7, 45), kNoon, kNoon,
                        at(2026, 3, 10, 9, 7), {} },
        RangeCase { "todayOnTheSpringChangeStartsAtMidnightWinterTime", "today", at(2026, 3, 29, 12), kNoon, kNoon,
            at(2026, 3, 29), {} },
        RangeCase { "weekAcrossTheSpringChange", "week", at(2026, 4, 1, 12), kNoon, kNoon, at(2026, 3, 26), {} },
        RangeCase { "weekAcrossTheYearEnd", "week", at(2026, 1, 3, 8), kNoon, kNoon, at(2025, 12, 28), {} },
        RangeCase { "monthAcrossAMonthEnd", "month", at(2026, 3, 1, 10), kNoon, kNoon, at(2026, 1, 31), {} },
        RangeCase { "monthJustAfterMidnight", "month", at(2026, 3, 1, 0, 0, 30), kNoon, kNoon, at(2026, 1, 31), {} },
        RangeCase { "customFromAfterThroughUsesBoth", "custom", kNoon, at(2026, 3, 5, 15), at(2026, 3, 3, 9),
            at(2026, 3, 3), at(2026, 3, 6) },
        RangeCase {
            "customEndingTodayEndsNow", "custom", kNoon, at(2026, 3, 8), at(2026, 3, 10, 8), at(2026, 3, 8), {} },
        RangeCase { "customOverTheAutumnChangeKeepsItsLongDay", "custom", at(2026, 11, 1), at(2026, 10, 25, 1),
            at(2026, 10, 25, 23), at(2026, 10, 25), at(2026, 10, 26) },
        RangeCase { "unknownRangeIsToday", "year", kNoon, at(2026, 3, 1), at(2026, 3, 2), at(2026, 3, 10), {} }),
    [](const testing::TestParamInfo<RangeCase>& param) { return std::string(param.param.name); });

// The NaN bound stands for now, 10 March. The two bounds are then ordered, so the start is 8
// March, and the end, midnight on the 11th, is cut to noon.
TEST(RangeMathEdges, ANonFiniteStoredDayCountsAsNow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BandwidthRange::start("custom", nan, unixSeconds(at(2026, 3, 8)), kNoon, berlin()), at(2026, 3, 8));
    EXPECT_EQ(BandwidthRange::end("custom", nan, unixSeconds(at(2026, 3, 8)), kNoon, berlin()), kNoon);
    // The recent hour's end is now, and the whole day after midnight is still an interval.
    EXPECT_EQ(BandwidthRange::end("recent", 0, 0, kNoon, berlin()), kNoon);
}

class ViewStateTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        // Must come first, since the store's path is built from root().
        TemporaryHome::SetUp();
        defaults = std::make_unique<DefaultsStore>(root() / "defaults.json");
    }
    std::unique_ptr<DefaultsStore> defaults;
};

TEST_F(ViewStateTest, DefaultsStoredTextsOutsideTheirListsAndTheDerivedSortDirection)
{
    auto state = BandwidthViewState::read(*defaults, kNoon, berlin());
    EXPECT_EQ(state.range, "today");
    EXPECT_EQ(state.page, "traffic");
    EXPECT_EQ(state.networkPage, "events");
    EXPECT_EQ(state.order, "total");
    EXPECT_FALSE(state.sortAscending);
    // The default custom range starts at midnight seven days before now and ends at now itself.
    EXPECT_EQ(state.fromTimestamp, unixSeconds(at(2026, 3, 3)));
    EXPECT_EQ(state.toTimestamp, unixSeconds(kNoon));

    defaults->set(BandwidthViewState::kRangeKey, { std::string("year") });
    defaults->set(BandwidthViewState::kNetworkPageKey, { std::string("identity") });
    defaults->set(BandwidthViewState::kOrderKey, { std::string("name") });
    // Noon tomorrow: a start day in the future, which normalise must pull back to today's
    // midnight.
    defaults->set(BandwidthViewState::kFromKey, { unixSeconds(kNoon) + 86'400 });
    state = BandwidthViewState::read(*defaults, kNoon, berlin());
    EXPECT_EQ(state.range, "today"); // read as today before the page comes on screen
    // Reading substitutes valid values only in the returned state. The stored text changes when
    // normalise runs.
    EXPECT_EQ(defaults->text(BandwidthViewState::kRangeKey), "year");

    BandwidthViewState::normalise(*defaults, kNoon, berlin());
    EXPECT_EQ(defaults->text(BandwidthViewState::kRangeKey), "today");
    EXPECT_EQ(defaults->text(BandwidthViewState::kNetworkPageKey), "events");
    EXPECT_EQ(defaults->text(BandwidthViewState::kOrderKey), "name");
    EXPECT_EQ(defaults->boolean(BandwidthViewState::kAscendingKey), true); // derived from "name", once
    EXPECT_EQ(defaults->number(BandwidthViewState::kFromKey), unixSeconds(at(2026, 3, 10)));
    EXPECT_FALSE(defaults->value(BandwidthViewState::kPageKey)); // absent stays absent

    // Once a direction is stored it is the user's choice, so a second normalise must keep false
    // even though "name" would derive true.
    defaults->set(BandwidthViewState::kAscendingKey, { false });
    BandwidthViewState::normalise(*defaults, kNoon, berlin());
    EXPECT_EQ(defaults->boolean(BandwidthViewState::kAscendingKey), false); // never derived again
}

ActivityBucket bucket(Date minute, const char* id, const char* name, std::int64_t down, std::int64_t up = 0)
{
    // atoi stops at the colon, so "3:Safari Helper" yields 3.
    return { minute, id, name, std::atoi(id), down, up };
}

// Minute buckets around day, week and month edges and the spring clock change.
std::vector<ActivityBucket> edgeBuckets()
{
    // Each download amount is a different power of ten, apart from the last, so a sum shows which
    // buckets were counted: 1,100,010 is the curl traffic of 1, 29 and 30 March without the 1 from
    // February.
    return {
        bucket(at(2026, 2, 28, 23, 59), "1:curl", "curl", 1),
        bucket(at(2026, 3, 1, 0, 0), "1:curl", "curl", 10),
        bucket(at(2026, 3, 23, 23, 59), "2:Safari", "Safari", 100),
        bucket(at(2026, 3, 24, 0, 0), "2:Safari", "Safari", 1'000),
        bucket(at(2026, 3, 29, 0, 0), "3:Safari Helper", "Safari Helper", 10'000, 5),
        bucket(at(2026, 3, 29, 3, 0), "1:curl", "curl", 100'000), // the first minute of summer time
        bucket(at(2026, 3, 30, 9, 0), "1:curl", "curl", 1'000'000),
        bucket(at(2026, 3, 30, 12, 0), "4:systemd-resolve", "systemd-resolve", 7),
    };
}

struct RowsCase {
    const char* name;
    const char* range;
    bool groupApps;
    bool hideSystemServices;
    // Expected download per row id. A row missing from the result, or an extra one, fails the
    // comparison as well.
    std::map<std::string, std::int64_t> downloadById;
};

class RowsOfARange : public testing::TestWithParam<RowsCase> { };

TEST_P(RowsOfARange, SumTheBucketsOfTheRangeByRow)
{
    const auto& c = GetParam();
    const Date now = at(2026, 3, 30, 12); // the bucket at exactly now lies outside every range
    const auto rows = AppActivityRows::build(edgeBuckets(), true, BandwidthRange::start(c.range, 0, 0, now, berlin()),
        BandwidthRange::end(c.range, 0, 0, now, berlin()), c.groupApps, c.hideSystemServices);
    std::map<std::string, std::int64_t> found;
    for (const auto& row : rows) {
        // emplace reports false for an id already present, so this also checks that build gives
        // one row per id.
        EXPECT_TRUE(found.emplace(row.id, row.download24h).second) << row.id;
        EXPECT_EQ(row.downloadBps, 0);
        EXPECT_TRUE(row.isActive);
    }
    EXPECT_EQ(found, c.downloadById);
}

// The week starts at midnight on 24 March. Going back six times 24 hours from midnight on the 30th
// would land at 23:00 on the 23rd, because the 29th has only 23 hours, and Safari would wrongly
// gain 100. Grouping drops the number from the row id and adds the helper to its family: 1,100 +
// 10,000 = 11,100.
INSTANTIATE_TEST_SUITE_P(Rows, RowsOfARange,
    testing::Values(RowsCase { "todayStartsAtMidnight", "today", false, false, { { "1:curl", 1'000'000 } } },
        RowsCase { "weekTakesTheDayOfTheClockChangeWhole", "week", false, false,
            { { "1:curl", 1'100'000 }, { "2:Safari", 1'000 }, { "3:Safari Helper", 10'000 } } },
        RowsCase { "monthBeginsOnTheFirstAfterFebruary", "month", false, false,
            { { "1:curl", 1'100'010 }, { "2:Safari", 1'100 }, { "3:Safari Helper", 10'000 } } },
        RowsCase { "groupedFoldsTheFamily", "month", true, false, { { "curl", 1'100'010 }, { "Safari", 11'100 } } }),
    [](const testing::TestParamInfo<RowsCase>& param) { return std::string(param.param.name); });

TEST(AppRows, SystemServicesAreHiddenOnRequestAndUnsortedListsAreReadWhole)
{
    auto buckets = edgeBuckets();
    buckets.push_back(bucket(at(2026, 3, 30, 11), "4:systemd-resolve", "systemd-resolve", 3));
    const Date start = at(2026, 3, 30);
    // One minute past noon, because the end is exclusive and the noon bucket must count here: 7 +
    // 3 = 10 for systemd-resolve.
    const Date end = at(2026, 3, 30, 12, 1);
    auto rows = AppActivityRows::build(buckets, true, start, end, false, false);
    ASSERT_EQ(rows.size(), 2u);
    rows = AppActivityRows::build(buckets, true, start, end, false, true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "1:curl");
    // Out of time order (as loaded, before the first compaction): the same rows.
    std::swap(buckets.front(), buckets.back());
    // Passing false tells build not to rely on time order. The February bucket now comes last,
    // after those inside the interval.
    const auto unsorted = AppActivityRows::build(buckets, false, start, end, false, false);
    std::map<std::string, std::int64_t> sums;
    for (const auto& row : unsorted)
        sums[row.id] = row.download24h;
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(sums, (std::map<std::string, std::int64_t> { { "1:curl", 1'000'000 }, { "4:systemd-resolve", 10 } }));
}

AppBandwidth appRow(std::string id, std::string name, std::string process, std::int64_t down, std::int64_t up)
{
    AppBandwidth row;
    row.id = std::move(id);
    row.displayName = std::move(name);
    row.processName = std::move(process);
    row.download24h = down;
    row.upload24h = up;
    return row;
}

std::vector<std::string> ids(const std::vector<AppBandwidth>& rows)
{
    std::vector<std::string> result;
    for (const auto& row : rows)
        result.push_back(row.id);
    return result;
}

TEST(AppRows, SearchOrderTiesAndShares)
{
    // Three rows share the total of 300 with different splits of download and upload, and their
    // ids are out of order, so the tie-break and the upload order are both visible.
    const std::vector<AppBandwidth> rows { appRow("b", "Safari", "Safari, Safari Helper", 300, 0),
        appRow("a", "curl", "curl", 200, 100), appRow("c", "app10", "app10", 0, 300),
        appRow("d", "app9", "python3", 0, 0) };
    EXPECT_EQ(ids(AppActivityRows::displayed(rows, "SAF", "total", false)), (std::vector<std::string> { "b" }));
    // The search also looks at process names: "pyth" occurs only in python3, not in the display
    // name app9.
    EXPECT_EQ(ids(AppActivityRows::displayed(rows, "pyth", "total", false)), (std::vector<std::string> { "d" }));
    EXPECT_TRUE(AppActivityRows::displayed(rows, "nothing", "total", false).empty());
    // Ties on the total (300 each) go by id ascending in both directions; an unknown order is the total.
    EXPECT_EQ(
        ids(AppActivityRows::displayed(rows, "", "total", false)), (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_EQ(
        ids(AppActivityRows::displayed(rows, "", "bogus", true)), (std::vector<std::string> { "d", "a", "b", "c" }));
    EXPECT_EQ(
        ids(AppActivityRows::displayed(rows, "", "upload", false)), (std::vector<std::string> { "c", "a", "b", "d" }));
    // Names compare ignoring case, digits as numbers.
    EXPECT_EQ(
        ids(AppActivityRows::displayed(rows, "", "name", true)), (std::vector<std::string> { "d", "c", "a", "b" }));

    // The total is 900, so three rows show 33.3% and one 0.0%. Rounding makes the sum 99.9, hence
    // the tolerance. stod reads the number and stops at the percent sign.
    const auto shown = AppActivityRows::displayed(rows, "", "total", false);
    const auto total = AppActivityRows::displayedTotal(shown);
    double sum = 0;
    for (const auto& row : shown)
        sum += std::stod(AppActivityRows::share(row, total));
    EXPECT_NEAR(sum, 100, 0.15);
    EXPECT_EQ(AppActivityRows::share(rows[1], total), "33.3%");
    // While a search hides rows, the shares are of what is listed.
    const auto searched = AppActivityRows::displayed(rows, "app", "total", false);
    EXPECT_EQ(AppActivityRows::share(searched[0], AppActivityRows::displayedTotal(searched)), "100.0%");
    // With a total of zero there is nothing to divide by, so a dash is shown instead of a
    // percentage.
    EXPECT_EQ(AppActivityRows::share(rows[3], 0), "\u2014");
}

// Arguments are the clicked column, the current one and its direction. A newly chosen column
// starts descending for "download" and ascending for "name", matching what normalise derives for
// "name". Clicking the current column flips the direction.
TEST(AppRows, HeaderClicksTakeTheColumnsOwnDirectionThenReverse)
{
    using Choice = AppActivityRows::SortChoice;
    EXPECT_EQ(AppActivityRows::clickColumn("download", "total", false), (Choice { "download", false }));
    EXPECT_EQ(AppActivityRows::clickColumn("download", "download", false), (Choice { "download", true }));
    EXPECT_EQ(AppActivityRows::clickColumn("name", "download", true), (Choice { "name", true }));
    EXPECT_EQ(AppActivityRows::clickColumn("name", "name", true), (Choice { "name", false }));
}

TEST(AppRows, ChartPointsSumAFamilyMinuteByMinuteOrOneIdAlone)
{
    const Date minute = at(2026, 3, 30, 9);
    const std::vector<ActivityBucket> buckets { bucket(minute, "2:Safari", "Safari", 10, 1),
        bucket(minute, "3:Safari Helper", "Safari Helper", 20, 2),
        bucket(minute + Seconds(60), "3:Safari Helper", "Safari Helper", 40, 4),
        bucket(minute, "9:Safari", "Safari", 5, 0) };
    const auto family = appRow("Safari", "Safari", "Safari, Safari Helper", 0, 0);
    using Point = AppActivityRows::AppBucketPoint;
    // The first minute adds all three family buckets: 10 + 20 + 5 = 35 down and 1 + 2 + 0 = 3 up.
    EXPECT_EQ(AppActivityRows::appBucketPoints(buckets, true, family, true, minute, minute + Seconds(120)),
        (std::vector<Point> { { minute, 35, 3 }, { minute + Seconds(60), 40, 4 } }));
    const auto single = appRow("2:Safari", "Safari", "Safari", 0, 0);
    // Ungrouped, only the exact id counts, so 9:Safari is left out despite its equal name. The
    // second minute has no bucket for this id and gives no point, not a zero one.
    EXPECT_EQ(AppActivityRows::appBucketPoints(buckets, true, single, false, minute, minute + Seconds(120)),
        (std::vector<Point> { { minute, 10, 1 } }));
    EXPECT_TRUE(
        AppActivityRows::appBucketPoints(buckets, true, family, true, minute + Seconds(120), minute + Seconds(180))
            .empty());
}

} // namespace
