/*
 * Follows a gauge archive through its life: samples are recorded into minute buckets, compaction
 * drops the oldest and folds older minutes into hours, and the result is encoded to JSON and
 * decoded again. Times are written as offsets in seconds from the fixtures' t0, which falls on a
 * whole hour, so expected bucket starts can be read off directly. Most tests build their buckets
 * through record() or minuteBucket() and compare starts, sums and counts, or whole archives. The
 * last test measures the heap to hold the archive to a memory limit.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <malloc.h>

#include <gtest/gtest.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/GaugeArchive.h"
#include "MeterCore/tests/TimeFixtures.h"
#include "MeterCore/tests/support/TemporaryHome.h"

using namespace tallyvane;
using namespace tallyvane::fixtures;

namespace {

constexpr double day = 86'400;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A bucket holding a single sample, so its sum is the value itself. The offset is used as it
// stands, without rounding to a minute; callers pass whole minutes.
GaugeBucket minuteBucket(double offset, double value)
{
    return GaugeBucket { .start = at(offset), .seconds = 60, .sums = { { "cpu", value } }, .counts = { { "cpu", 1 } } };
}

std::vector<double> starts(const GaugeArchive& archive)
{
    return startOffsets(archive.buckets);
}

} // namespace

TEST(GaugeArchive, RecordsIntoMinuteBuckets)
{
    GaugeArchive archive;
    archive.record({ { "cpu", 10 } }, at(30));
    // Seconds 30 and 59 fall into the minute that starts at 0, so they share a bucket and average
    // (10 + 20) / 2 = 15. Second 60 already belongs to the next one.
    archive.record({ { "cpu", 20 } }, at(59));
    ASSERT_EQ(archive.buckets.size(), 1u);
    EXPECT_EQ(archive.buckets[0].start, at(0));
    EXPECT_EQ(archive.buckets[0].seconds, 60);
    EXPECT_EQ(archive.buckets[0].counts.at("cpu"), 2);
    EXPECT_EQ(archive.buckets[0].average("cpu"), 15.0);

    archive.record({ { "cpu", 5 } }, at(60));
    EXPECT_EQ(starts(archive), (std::vector<double> { 0, 60 }));
    EXPECT_EQ(archive.lastRecorded, at(60));
}

TEST(GaugeArchive, IgnoresSamplesThatAreNotLaterOrNotFinite)
{
    struct Case {
        const char* what;
        GaugeValues values;
        double time; // seconds after the first sample at t0 + 10
    };
    const Case cases[] = {
        { "same time", { { "cpu", 1 } }, 10 },
        { "earlier time", { { "cpu", 1 } }, 5 },
        { "NaN time", { { "cpu", 1 } }, notANumber },
        { "only NaN", { { "cpu", notANumber } }, 20 },
        { "only infinities", { { "cpu", infinity }, { "load", -infinity } }, 20 },
        { "no values", {}, 20 },
    };
    for (const auto& c : cases) {
        GaugeArchive archive;
        archive.record({ { "cpu", 50 } }, at(10));
        const auto before = archive;
        // The case's time goes straight to at(), so it counts from t0 just as the first sample's
        // 10 does: 10 is the same time and 5 an earlier one. The cases at 20 are later and in the
        // same minute, so they are ignored for their values alone.
        archive.record(c.values, at(c.time));
        EXPECT_EQ(archive, before) << c.what;
    }
}

TEST(GaugeArchive, KeepsTheFiniteValuesOfAMixedSample)
{
    GaugeArchive archive;
    archive.record({ { "cpu", 40 }, { "load", notANumber } }, at(0));
    ASSERT_EQ(archive.buckets.size(), 1u);
    // A value that is not finite leaves no entry at all, neither a sum nor a zero count, and does
    // not cost the sample its other values.
    EXPECT_EQ(archive.buckets[0].sums, (std::map<std::string, double> { { "cpu", 40 } }));
    EXPECT_FALSE(archive.buckets[0].counts.contains("load"));
}

TEST(GaugeArchive, MetricsMayComeAndGoWithinABucket)
{
    GaugeArchive archive;
    archive.record({ { "a", 1 }, { "b", 7 } }, at(0));
    archive.record({ { "a", 3 } }, at(1));
    const auto& bucket = archive.buckets.at(0);
    EXPECT_EQ(bucket.counts.at("a"), 2);
    EXPECT_EQ(bucket.counts.at("b"), 1);
    EXPECT_EQ(bucket.average("a"), 2.0);
    // Each metric is divided by its own count, not by the number of samples in the bucket: b was
    // seen once, so 7 / 1, where dividing by both samples would give 3.5.
    EXPECT_EQ(bucket.average("b"), 7.0);
    EXPECT_EQ(bucket.average("missing"), std::nullopt);

    // Without a count above zero and a sum to go with it there is no average; the answer is
    // nullopt, not a division by zero or a made-up 0.
    const GaugeBucket zeroCount { .start = at(0), .seconds = 60, .sums = { { "a", 1 } }, .counts = { { "a", 0 } } };
    EXPECT_EQ(zeroCount.average("a"), std::nullopt);
    const GaugeBucket countWithoutSum { .start = at(0), .seconds = 60, .sums = {}, .counts = { { "a", 2 } } };
    EXPECT_EQ(countWithoutSum.average("a"), std::nullopt);
}

TEST(GaugeArchive, CompactionKeepsTheRetention)
{
    struct Case {
        int days;
        double oldestKeptDays;
        double firstDroppedDays;
    };
    // 45 and 0 behave as 30 does; 90 is the one longer retention here. The kept bucket also
    // becomes an hour of 3600 seconds, and its start stays put because it was already on a whole
    // hour.
    for (const auto& c : { Case { 30, 29, 31 }, Case { 45, 29, 31 }, Case { 0, 29, 31 }, Case { 90, 89, 91 } }) {
        GaugeArchive archive;
        archive.buckets = { minuteBucket(-c.firstDroppedDays * day, 1), minuteBucket(-c.oldestKeptDays * day, 2) };
        archive.compact(c.days, at(0));
        // An assertion that ends the test, as the next lines index into the list.
        ASSERT_EQ(archive.buckets.size(), 1u) << c.days;
        EXPECT_EQ(archive.buckets[0].start, at(-c.oldestKeptDays * day)) << c.days;
        EXPECT_EQ(archive.buckets[0].seconds, 3600) << c.days;
    }
    // The cut-off itself is kept.
    GaugeArchive archive;
    archive.buckets = { minuteBucket(-30 * day, 1) };
    archive.compact(30, at(0));
    EXPECT_EQ(archive.buckets.size(), 1u);
}

TEST(GaugeArchive, FoldsOlderMinutesIntoHours)
{
    GaugeArchive archive;
    // Sixty minutes of an hour that ended two days ago, then the last day's minutes.
    for (int minute = 0; minute < 60; ++minute)
        archive.record({ { "cpu", double(minute) }, { "mem", 1 } }, at(-2 * day - 3600 + minute * 60 + 5));
    archive.record({ { "cpu", 1 } }, at(-3600));
    archive.record({ { "cpu", 2 } }, at(-60));
    archive.compact(30, at(0));

    // The sixty minutes become one bucket at the start of their hour, while the two samples from
    // the last day keep their minutes. The cpu values 0 to 59 add up to 1770, and every sample
    // stays counted.
    EXPECT_EQ(starts(archive), (std::vector<double> { -2 * day - 3600, -3600, -60 }));
    const auto& hour = archive.buckets[0];
    EXPECT_EQ(hour.seconds, 3600);
    EXPECT_EQ(hour.counts, (std::map<std::string, std::int64_t> { { "cpu", 60 }, { "mem", 60 } }));
    EXPECT_EQ(hour.sums.at("cpu"), 59 * 60 / 2);
    EXPECT_EQ(hour.sums.at("mem"), 60);
    EXPECT_EQ(archive.buckets[1].seconds, 60);
    // Folding moves bucket starts back but leaves the time of the last sample alone; record()
    // relies on it to tell later samples from old ones.
    EXPECT_EQ(archive.lastRecorded, at(-60));

    // Compacting again at the same time must change nothing: an hour that is folded by itself
    // comes out as it went in.
    const auto once = archive;
    archive.compact(30, at(0));
    EXPECT_EQ(archive, once);
}

TEST(GaugeArchive, TheHourBoundaryIsTheHourContainingOneDayAgo)
{
    // now is 10:30, so one day ago is 10:30 yesterday and the boundary 10:00 yesterday.
    const double now = 1800;
    GaugeArchive archive;
    archive.buckets = {
        minuteBucket(-day - 60, 1), // 09:59 yesterday: folds
        minuteBucket(-day - 120, 2), // 09:58 yesterday: same hour
        minuteBucket(-day, 3), // 10:00 yesterday: at the boundary, stays a minute
        minuteBucket(-day + 60, 4),
    };
    // The bucket at -day is 24.5 hours old at this time and still stays a minute, because the
    // boundary is rounded down to the hour. That way no hour is folded in part.
    archive.compact(30, at(now));
    EXPECT_EQ(starts(archive), (std::vector<double> { -day - 3600, -day, -day + 60 }));
    EXPECT_EQ(archive.buckets[0].sums.at("cpu"), 3);
    EXPECT_EQ(archive.buckets[0].counts.at("cpu"), 2);
    EXPECT_EQ(archive.buckets[1].seconds, 60);
}

TEST(GaugeArchive, CompactionMergesAMinuteIntoAnExistingHourAndSorts)
{
    GaugeArchive archive;
    archive.buckets = {
        minuteBucket(-2 * day + 120, 5),
        GaugeBucket { .start = at(-2 * day), .seconds = 3600, .sums = { { "cpu", 10 } }, .counts = { { "cpu", 4 } } },
        minuteBucket(-3 * day, 1),
    };
    archive.compact(30, at(0));
    // The input runs backwards in time, and the minute comes before the hourly bucket it shares an
    // hour with. They must still merge, as 5 + 10 and 1 + 4, and the older bucket must move to the
    // front.
    EXPECT_EQ(starts(archive), (std::vector<double> { -3 * day, -2 * day }));
    EXPECT_EQ(archive.buckets[1].sums.at("cpu"), 15);
    EXPECT_EQ(archive.buckets[1].counts.at("cpu"), 5);
}

TEST(GaugeArchive, JsonRoundTrip)
{
    GaugeArchive archive;
    archive.record({ { "cpu", 12.5 }, { "battery", 80 } }, at(0.25));
    archive.record({ { "cpu", 13 } }, at(61));
    const auto text = archive.encode();
    const auto document = nlohmann::json::parse(text);
    // Times are stored as seconds since the reference epoch, not since 1970. lastRecorded keeps
    // the sample's own second, 61, while its bucket starts at 60.
    EXPECT_EQ(document.at("lastRecorded").get<double>(), t0 + 61 - kReferenceEpochUnixSeconds);
    EXPECT_EQ(document.at("buckets").at(0).at("start").get<double>(), t0 - kReferenceEpochUnixSeconds);
    EXPECT_EQ(GaugeArchive::decode(text), archive);

    const auto empty = GaugeArchive {}.encode();
    // An archive that has recorded nothing leaves lastRecorded out instead of writing null, and
    // decoding accepts its absence.
    EXPECT_EQ(nlohmann::json::parse(empty), nlohmann::json::parse(R"({"buckets":[]})"));
    EXPECT_EQ(GaugeArchive::decode(empty), GaugeArchive {});
}

TEST(GaugeArchive, DecodingIsStrict)
{
    const char* bad[] = {
        R"({})",
        R"({"buckets":[{"start":0,"seconds":60,"sums":{}}]})",
        R"({"buckets":[{"start":"2025-03-01T10:00:00Z","seconds":60,"sums":{},"counts":{}}]})",
        R"({"buckets":[{"start":0,"seconds":60,"sums":[1],"counts":{}}]})",
        R"({"buckets":[{"start":0,"seconds":60,"sums":{"a":"1"},"counts":{"a":1}}]})",
        R"({"buckets":[{"start":0,"seconds":60,"sums":{"a":1},"counts":{"a":1.5}}]})",
        R"({"buckets":[],"lastRecorded":"yesterday"})",
        R"({"buckets":{}})",
    };
    // The decoder reports wrong shapes through the JSON library's base exception, whether a member
    // is missing or has the wrong type. A count of 1.5 must be refused, not cut to 1.
    for (const char* text : bad)
        EXPECT_THROW(GaugeArchive::decode(text), nlohmann::json::exception) << text;
    EXPECT_NO_THROW(GaugeArchive::decode(R"({"buckets":[{"start":0,"seconds":60,"sums":{},"counts":{}}]})"));
}

class GaugeArchiveFile : public TemporaryHome { };

TEST_F(GaugeArchiveFile, SurvivesTheCacheFile)
{
    GaugeArchive archive;
    // Steps of 61 seconds give samples at 0, 61, 122, 183 and 244, each in a minute of its own, so
    // five buckets go through the file.
    for (int minute = 0; minute < 5; ++minute)
        archive.record({ { "cpu", minute * 1.5 }, { "memory.used", 8e9 } }, at(minute * 61));
    const auto file = AppFiles::folder("cache") / "system-gauges.json";
    AppFiles::writeBytes(archive.encode(), file);
    const auto bytes = AppFiles::readBytes(file, 1 << 20);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(GaugeArchive::decode(*bytes), archive);
}

namespace {

std::size_t heapInUse()
{
    const auto info = mallinfo2();
    // glibc counts blocks it maps separately in hblkhd and not in uordblks. A large vector may be
    // such a block, so both are needed.
    return info.uordblks + info.hblkhd;
}

} // namespace

// The history is held for the whole run: a day of minute buckets of the monitor's sixteen gauges
// (three of them with names beyond 15 characters) takes under 48 bytes a metric, whether recorded
// or read back from its stored form, and reads back to the same stored form. A map node or a name
// string per metric took 80 to 130.
TEST(GaugeArchive, ADayOfMinutesIsHeldCompactly)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    const std::vector<std::string> names { "battery.present", "cpu.system", "cpu.total", "cpu.user", "load.0", "load.1",
        "load.2", "memory.active", "memory.compressed", "memory.free", "memory.inactive", "memory.physical",
        "memory.pressureLevel", "memory.swap", "storage.important", "storage.total" };
    constexpr int minutes = 1440;
    std::string stored;
    {
        // Taken before the archive exists, so the difference covers all it allocates. With 1440
        // minutes of 16 metrics, 23040 in all, the limit of 48 bytes each comes to about 1.1 MB.
        const auto before = heapInUse();
        GaugeArchive recorded;
        GaugeValues values;
        for (int minute = 0; minute < minutes; ++minute) {
            for (std::size_t i = 0; i < names.size(); ++i)
                values[names[i]] = minute * 0.37 + double(i) / 3;
            // Two samples a minute, at seconds 7 and 37, so that recording into an existing bucket
            // is measured too; each count ends at 2.
            recorded.record(values, at(minute * 60.0 + 7));
            recorded.record(values, at(minute * 60.0 + 37));
        }
        const double perMetric = double(heapInUse() - before) / double(minutes * names.size());
        EXPECT_LT(perMetric, 48) << "recorded";
        // Encoded after the measurement, as the text would otherwise count towards it. The scope
        // then frees the recorded archive before the second baseline is taken, and that baseline
        // already includes the text.
        stored = recorded.encode();
    }
    const auto before = heapInUse();
    const auto decoded = GaugeArchive::decode(stored);
    const double perMetric = double(heapInUse() - before) / double(minutes * names.size());
    EXPECT_LT(perMetric, 48) << "read back";
    ASSERT_EQ(decoded.buckets.size(), std::size_t(minutes));
    // memory.pressureLevel is names[12], so minute 100 holds 37 + 4 = 41 twice, 82. Doubling a
    // value is exact in floating point, which allows the comparison without a tolerance.
    EXPECT_EQ(decoded.buckets[100].sums.at("memory.pressureLevel"), 2 * (100 * 0.37 + 12.0 / 3));
    EXPECT_EQ(decoded.buckets[100].counts.at("memory.pressureLevel"), 2);
    EXPECT_EQ(decoded.encode(), stored);
}
