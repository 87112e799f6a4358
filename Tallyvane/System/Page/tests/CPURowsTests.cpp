/*
 * Checks how CPU usage per application becomes table rows and chart series, both from live
 * snapshots and from an archive of buckets. Rows are built by folding CPU that belongs to no
 * application into a row of its own or the System row, then sorting; the names picked from such
 * rows decide which applications a series shows separately, with the rest summed as "Other". Usage
 * is in percent of one core in the rows and in cores in the series. The cache test is a sequence
 * in which each step changes the state left by the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Tallyvane/System/Page/CPURows.h"

namespace tallyvane {
namespace {

// Leaving `items` empty gives a row without a `top` text, which lets tests that are not about
// processes expect nullopt there.
AppUsage cpuApp(std::string name, double cpu, std::vector<ProcessItemUsage> items = {})
{
    AppUsage usage;
    usage.name = std::move(name);
    usage.cpu = cpu;
    usage.items = std::move(items);
    return usage;
}

ProcessItemUsage item(std::string label, double cpu)
{
    ProcessItemUsage usage;
    usage.label = std::move(label);
    usage.cpu = cpu;
    return usage;
}

// The result points into `rows`, so the vector must outlive it and stay unchanged while it is
// used. Null means that no row has this name.
const CPURow* find(const std::vector<CPURow>& rows, const std::string& name)
{
    for (const auto& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// How the unattributed CPU joins the rows of one snapshot, by who took the snapshot.
struct FoldCase {
    // Whether the snapshot already lists a System application, at 12 %, for the unattributed share
    // to be added to.
    bool withSystemRow;
    bool fromHelper;
    double unattributed;
    std::optional<CPURow> expected; // the System or short-lived row; none: no such row
};

TEST(CPURows, UnattributedCPUJoinsTheSystemRowOrTheShortLivedRow)
{
    const std::optional<std::string> ownTop = "Xorg 12%";
    // A share of 0.8 is added to System but leaves Xorg as its top process, while 2 replaces that
    // text although Xorg's 12 is larger. Without a System row even 0.3 creates one. A snapshot
    // from the helper is stricter: 0.9 adds nothing, and 1.0 adds the short-lived row.
    const FoldCase cases[] {
        { true, false, 0.8, CPURow { "System", 12.8, 12.8, ownTop } },
        { true, false, 2, CPURow { "System", 14, 14, CPURows::kSystemTop } },
        { false, false, 0, std::nullopt },
        { false, false, 0.3, CPURow { "System", 0.3, 0.3, CPURows::kSystemTop } },
        { false, true, 0.9, std::nullopt },
        { false, true, 1.0, CPURow { "Short-lived processes", 1.0, 1.0, CPURows::kShortLivedTop } },
    };
    for (const auto& c : cases) {
        std::vector<AppUsage> apps { cpuApp("org.mozilla.firefox", 30, { item("firefox", 30) }) };
        if (c.withSystemRow)
            apps.push_back(cpuApp("System", 12, { item("Xorg", 12) }));
        const auto rows = CPURows::fromSnapshot(apps, c.fromHelper, c.unattributed);
        const auto* added = c.fromHelper ? find(rows, "Short-lived processes") : find(rows, "System");
        if (!c.expected) {
            EXPECT_EQ(added, nullptr) << c.unattributed;
            // The total is compared too, so that a share dropped from the expected row cannot turn
            // up under another name.
            EXPECT_EQ(rows.size(), apps.size());
            continue;
        }
        ASSERT_NE(added, nullptr) << c.unattributed;
        EXPECT_EQ(added->name, c.expected->name);
        EXPECT_DOUBLE_EQ(added->cpu, c.expected->cpu);
        EXPECT_DOUBLE_EQ(added->peak, c.expected->peak);
        EXPECT_EQ(added->top, c.expected->top);
    }
}

TEST(CPURows, RowsSortBusiestFirstKeepingEqualsInOrderAndNameTheFirstBusiestProcess)
{
    // "a" and "c" are equal at 5 and must keep their input order, which needs a stable sort.
    // Within "a", x and y tie at 12.5, so the first is named, and its share is rounded to 13.
    const auto rows = CPURows::fromSnapshot(
        { cpuApp("a", 5, { item("x", 12.5), item("y", 12.5), item("z", 3) }), cpuApp("b", 40), cpuApp("c", 5) }, false,
        0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "b");
    EXPECT_EQ(rows[0].top, std::nullopt);
    EXPECT_EQ(rows[1].name, "a");
    EXPECT_EQ(rows[1].top, "x 13%");
    EXPECT_EQ(rows[2].name, "c");

    auto compilers = item("cc1plus", 274);
    compilers.count = 3;
    EXPECT_EQ(CPURows::fromSnapshot({ cpuApp("d", 274, { compilers }) }, false, 0).at(0).top, "cc1plus 274%")
        << "the group's name and its share, whatever its count";
}

TEST(CPURows, ArchiveRowsAverageOverTheWholePeriodAndAddTheUnattributedPeak)
{
    using Entry = ProcessUsageArchive::Entry;
    // The last number of an entry is the period's count of readings and is the divisor here, not
    // the third. System has 3 readings of its own, but 60 / 6 gives 10, where 60 / 3 would give
    // 20. An application absent for part of the period is thus averaged as idle for that part.
    PeriodSummaries::Summary summaries {
        { "System", Entry { 60, 0, 3, 30, 6 } },
        { "editor", Entry { 120, 0, 6, 40, 6 } },
        { ProcessUsageArchive::unattributedKey, Entry { 12, 0, 6, 5, 6 } },
    };
    auto rows = CPURows::fromSummaries(summaries);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (CPURow { "editor", 20, 40, std::nullopt }));
    // 60 over the period's 6 readings, plus the unattributed average 2; the peaks are summed.
    EXPECT_EQ(rows[1], (CPURow { "System", 12, 35, std::nullopt }));

    // With no System entry to join, the unattributed share forms the row alone: 12 / 6 is 2, with
    // its own peak of 5. Its archive key never shows up as a row name.
    summaries.erase("System");
    rows = CPURows::fromSummaries(summaries);
    EXPECT_EQ(rows.back(), (CPURow { "System", 2, 5, std::nullopt }));
    EXPECT_TRUE(CPURows::fromSummaries({}).empty());
}

TEST(CPURows, LiveRowsTakeTheHighestValueOfTheLastMinutesAsPeak)
{
    ProcessUsageSnapshot early;
    early.time = dateFromUnixSeconds(100);
    early.apps = { cpuApp("a", 80), cpuApp("System", 1) };
    early.unattributedCPU = 4;
    ProcessUsageSnapshot latest;
    latest.time = dateFromUnixSeconds(110);
    latest.apps = { cpuApp("a", 10), cpuApp("b", 7) };
    // The rows come from `latest`; the earlier snapshot can raise a peak, as 80 does for "a", but
    // adds no row. System was present just in the earlier one and is therefore absent, along with
    // its unattributed 4.
    const auto rows = CPURows::live(latest, { early, latest });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (CPURow { "a", 10, 80, std::nullopt }));
    EXPECT_EQ(rows[1], (CPURow { "b", 7, 7, std::nullopt }));
    EXPECT_TRUE(CPURows::live(std::nullopt, { early }).empty());
}

TEST(CPURows, SevenNamedAppsAtThreePercentOrMore)
{
    std::vector<CPURow> rows;
    // The second row is the low one, so the list is deliberately not sorted. Stopping at the first
    // row below 3 would name app0 alone; the low row has to be skipped and the search continued.
    // The peak of 0 shows that the current value decides.
    for (int i = 0; i < 9; ++i)
        rows.push_back({ "app" + std::to_string(i), i == 1 ? 2.9 : 10.0 - i * 0.5, 0, std::nullopt });
    const auto named = CPURows::namedApps(rows);
    ASSERT_EQ(named.size(), 7u);
    EXPECT_EQ(named.front(), "app0");
    EXPECT_EQ(named.back(), "app7"); // app1 is below 3; the eighth row at 3 or more stays unnamed
}

TEST(CPURows, EveryTimeStepHoldsEachNamedAppAndOther)
{
    ProcessUsageSnapshot first;
    first.time = dateFromUnixSeconds(10);
    first.apps = { cpuApp("a", 150), cpuApp("x", 20), cpuApp("y", 5) };
    first.unattributedCPU = 30;
    first.fromHelper = true; // counted as the system's all the same
    ProcessUsageSnapshot second;
    second.time = dateFromUnixSeconds(20);
    // "Other" is x and y together, 25 % or 0.25 cores, and the unattributed 30 goes to System. The
    // second snapshot has no applications, yet still yields a zero for each name, so the stacked
    // bands have a value at both times.
    const auto points = CPURows::liveSeries({ first, second }, { "a", "System" });
    const std::vector<CPUPoint> expected {
        { dateFromUnixSeconds(10), "a", 1.5 },
        { dateFromUnixSeconds(10), "System", 0.3 },
        { dateFromUnixSeconds(10), "Other", 0.25 },
        { dateFromUnixSeconds(20), "a", 0 },
        { dateFromUnixSeconds(20), "System", 0 },
        { dateFromUnixSeconds(20), "Other", 0 },
    };
    EXPECT_EQ(points, expected);
}

TEST(CPURows, ArchiveSeriesStartsAtThePeriodAndAveragesEachBucket)
{
    using Entry = ProcessUsageArchive::Entry;
    ProcessUsageArchive archive;
    archive.buckets.push_back(
        { dateFromUnixSeconds(0), { { "a", Entry { 100, 0, 1, 100, 0 } } }, Entry { 0, 0, 1, 0, 0 } });
    // Unlike the summary rows, a series divides by the entry's own number of readings: "a" is 90 /
    // 3 = 30 %, or 0.3 cores, and "b" is 8 / 2 = 4 %. A bucket starting exactly at the period's
    // start is included, and the one before it is not.
    archive.buckets.push_back({ dateFromUnixSeconds(600),
        { { "a", Entry { 90, 0, 3, 50, 0 } }, { "b", Entry { 8, 0, 2, 4, 0 } } }, Entry { 6, 0, 3, 4, 0 } });
    const auto points = CPURows::archiveSeries(archive, dateFromUnixSeconds(600), { "a" });
    const std::vector<CPUPoint> expected {
        { dateFromUnixSeconds(600), "a", 0.3 },
        { dateFromUnixSeconds(600), "Other", 0.06 }, // b's 4 and the unattributed 2
    };
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].name, expected[i].name);
        EXPECT_EQ(points[i].time, expected[i].time);
        EXPECT_NEAR(points[i].cores, expected[i].cores, 1e-12);
    }
}

// A bucket of ten-minute index `index` with a few of the applications a…e.
ProcessUsageArchive::Bucket stepBucket(int index, std::int64_t snapshots)
{
    using Entry = ProcessUsageArchive::Entry;
    ProcessUsageArchive::Bucket bucket;
    bucket.start = dateFromUnixSeconds(600.0 * index);
    // Three of the five names are present, and which ones shifts with the index, so applications
    // come and go between neighbouring buckets. Index 4 holds e, a and b.
    for (int k = 0; k < 3; ++k) {
        const char name[] = { char('a' + (index + k) % 5), 0 };
        // The sum is a multiple of `snapshots`, so the average stays between 10 and 70 and does
        // not depend on how many there are.
        bucket.apps[name] = Entry { 10.0 * (1 + (index * 3 + k) % 7) * double(snapshots), 0, snapshots, 50, 0 };
    }
    bucket.unattributedCPU = Entry { 2.0 * double(snapshots), 0, snapshots, 3, 0 };
    return bucket;
}

// The cache gives what the archive's series gives, through rolls, readings into the open bucket,
// a closed bucket that differs and other named applications, reading only the buckets it has not
// seen as they stand.
TEST(CPURows, KeptArchiveStepsFollowTheArchiveSummingOnlyNewAndOpenBuckets)
{
    ProcessUsageArchive archive;
    for (int b = 0; b < 30; ++b)
        archive.buckets.push_back(stepBucket(b, 60));
    CPURows::ArchiveStepCache cache;
    std::vector<std::string> named { "a", "c", "System" };
    Date start = dateFromUnixSeconds(0);
    const struct {
        const char* change;
        std::function<void()> apply;
        // How many buckets the cache must read again for this step. The last bucket is open and
        // always counts as one, even if nothing changed.
        int summed;
    } steps[] {
        { "first", [] {}, 30 },
        { "the same archive again", [] {}, 1 },
        { "the open bucket takes in a reading",
            [&] {
                archive.buckets.back().apps["a"].cpuSum += 500;
                ++archive.buckets.back().unattributedCPU.samples;
            },
            1 },
        { "a bucket opens and the first leaves the period",
            [&] {
                // Two are read: the new bucket, and the one that was open until now, since it may
                // have taken in readings after the last call.
                archive.buckets.push_back(stepBucket(30, 1));
                start = archive.buckets[1].start;
            },
            2 },
        { "the first bucket is dropped from the archive", [&] { archive.buckets.erase(archive.buckets.begin()); }, 1 },
        { "three buckets open at once",
            [&] {
                // The three new buckets and the formerly open one make 4. In the step after this,
                // position 10 holds ten-minute index 11, because the first bucket was erased. Its
                // replacement therefore has the same start and averages and differs in its counts,
                // and it must still be read again.
                for (int b = 31; b < 34; ++b)
                    archive.buckets.push_back(stepBucket(b, 60));
            },
            4 },
        { "a closed bucket holds other readings", [&] { archive.buckets[10] = stepBucket(11, 30); }, 2 },
        { "the named applications trade places",
            [&] {
                named = { "System", "a", "c" };
            },
            1 },
        { "other named applications",
            [&] {
                // Neither name was asked for before, yet just the open bucket is read, so what the
                // cache keeps of a closed bucket must cover applications that were not named at
                // the time.
                named = { "b", "e" };
            },
            1 },
        { "the period starts later", [&] { start = archive.buckets[20].start; }, 1 },
    };
    for (const auto& [change, apply, summed] : steps) {
        SCOPED_TRACE(change);
        apply();
        // The steps must run in this order on one cache, since each count depends on what earlier
        // calls left in it. The uncached result is computed afresh from the same input as the
        // reference.
        const auto kept = cache.steps(archive, start, named);
        const auto expected = CPURows::archiveSteps(archive, start, named);
        EXPECT_EQ(kept.names, expected.names);
        EXPECT_EQ(kept.times, expected.times);
        ASSERT_EQ(kept.cores.size(), expected.cores.size());
        for (std::size_t i = 0; i < expected.cores.size(); ++i)
            EXPECT_DOUBLE_EQ(kept.cores[i], expected.cores[i]) << i;
        EXPECT_EQ(cache.bucketsSummed(), summed);
    }
}

TEST(CPURows, StepsAndPointsConvertBothWaysKeepingMissingValuesMissing)
{
    const std::vector<CPUPoint> points {
        { dateFromUnixSeconds(0), "a", 1 },
        { dateFromUnixSeconds(0), "Other", 0.5 },
        { dateFromUnixSeconds(600), "b", 0.25 },
        { dateFromUnixSeconds(600), "a", 2 },
    };
    // Names are numbered by first appearance, so "b" gets column 2 although it precedes "a" in its
    // own step. Two times and three names make six cells for four points, and the two unfilled
    // ones hold NaN.
    const auto steps = CPURows::stepsOf(points);
    EXPECT_EQ(steps.names, (std::vector<std::string> { "a", "Other", "b" }));
    ASSERT_EQ(steps.times.size(), 2u);
    EXPECT_EQ(steps.at(1, 0), 2);
    // NaN is unequal to itself, so an equality check could not confirm a missing value.
    EXPECT_TRUE(std::isnan(steps.at(0, 2)));
    EXPECT_TRUE(std::isnan(steps.at(1, 1)));
    // Back in step and name order, the missing ones left out.
    const std::vector<CPUPoint> expected {
        { dateFromUnixSeconds(0), "a", 1 },
        { dateFromUnixSeconds(0), "Other", 0.5 },
        { dateFromUnixSeconds(600), "a", 2 },
        { dateFromUnixSeconds(600), "b", 0.25 },
    };
    EXPECT_EQ(CPURows::pointsOf(steps), expected);
}

} // namespace
} // namespace tallyvane
