/*
 * Checks how TrafficArchive turns samples into minute buckets, folds old minutes into hours, drops
 * what is past retention, and answers range queries. A sample adds its bytes to the bucket of its
 * minute together with an estimate of the time it observed, taken from bytes and rate or, failing
 * that, from the gap since the last recording. Compaction happens only through compact, which is
 * given the current time, so the tests move time freely without waiting. The later tests build
 * archives straight from buckets to reach states that recording would take long to produce, and
 * then check the stored JSON form.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "BandwidthCore/TrafficArchive.h"
#include "MeterCore/Clock.h"
#include "TestData.h"

using namespace tallyvane;

namespace {

// Midnight UTC of a day; times below are offsets from it.
const Date day0 = dateFromUnixSeconds(1'773'100'800.0);

// The parts are simply added up, so `utc(0, 10, 1)` is day0 + 36,060 s, or 1,773,136,860 in Unix
// time.
Date utc(int day, int hour, int minute, double second = 0)
{
    return day0 + Seconds(day * 86'400.0 + hour * 3'600.0 + minute * 60.0 + second);
}

// A sample whose download rate says it covers `covered` seconds.
TrafficSample sample(Date time, double bytes, double covered)
{
    // Dividing bytes by the rate gives `covered` back: 300 bytes over 3 s make a rate of 100, and
    // 300 / 100 is 3 s again. There is no upload, so the estimate rests on the download side.
    return { time, bytes / covered, 0, bytes, 0 };
}

} // namespace

TEST(TrafficArchive, RecordsIntoMinuteBuckets)
{
    TrafficArchive archive;
    archive.record({ utc(0, 10, 0, 1), 0, 0, 500, 50 });
    ASSERT_EQ(archive.buckets().size(), 1u);
    EXPECT_EQ(archive.buckets()[0], (TrafficBucket { utc(0, 10, 0), 60, 500, 50, 0 }))
        << "first sample: no observed time";

    // The first two land in the 10:00 bucket: 500 + 300 + 300 = 1,100 bytes and 0 + 3 + 3 = 6 s.
    // The third is stamped exactly 10:01:00 and counts wholly for the next minute, though its 3 s
    // lie before it; a sample is not split between buckets.
    archive.record(sample(utc(0, 10, 0, 4), 300, 3));
    archive.record(sample(utc(0, 10, 0, 59.9), 300, 3));
    archive.record(sample(utc(0, 10, 1, 0), 300, 3));
    ASSERT_EQ(archive.buckets().size(), 2u);
    EXPECT_EQ(archive.buckets()[0].download, 1'100);
    EXPECT_EQ(archive.buckets()[0].observedSeconds, 6);
    EXPECT_EQ(archive.buckets()[1].start, utc(0, 10, 1));
    EXPECT_EQ(archive.lastRecorded(), utc(0, 10, 1, 0));
    EXPECT_EQ(archive.buckets()[1].id(), "1773136860.0:60");
}

TEST(TrafficArchive, ObservedTimeIsCappedWhileBytesKeepAdding)
{
    TrafficArchive archive;
    for (int i = 1; i <= 20; ++i)
        archive.record(sample(utc(0, 10, 0, i * 2.5), 100, 3));
    ASSERT_EQ(archive.buckets().size(), 1u);
    EXPECT_EQ(archive.buckets()[0].observedSeconds, 60);
    EXPECT_EQ(archive.buckets()[0].download, 2'000);
}

TEST(TrafficArchive, IntervalEstimateRules)
{
    struct Case {
        TrafficSample sample;
        double observed;
    };
    // The two times are 10 s apart, so an observed time of 10 in the cases below can only be the
    // fallback to the gap since the last recording.
    const Date last = utc(0, 10, 0, 10);
    const Date time = utc(0, 10, 0, 20);
    // An estimate from a rate is final even when it is refused: 1,500 / 100 = 15 s gives 0, not
    // the 10 s gap. The next two are 100 / 400 = 0.25 s and 100 / 50 = 2 s.
    const Case cases[] = {
        { { time, 100, 0, 1'500, 0 }, 0 }, // 15 s: outside the window
        { { time, 400, 0, 100, 0 }, 0.25 }, { { time, 0, 50, 0, 100 }, 2 }, // upload rate used when download is zero
        { { time, 0, 0, 0, 0 }, 10 }, // quiet: the time since the last recording
        { { time, -3, std::nan(""), 0, 0 }, 10 }, // unusable rates fall through
        { { utc(0, 10, 0, 30), 0, 0, 0, 0 }, 0 }, // 20 s since the last: unobserved
    };
    for (const auto& c : cases) {
        TrafficArchive archive({}, last);
        archive.record(c.sample);
        // A sample with no observed time still gets a bucket, so its bytes are not lost.
        ASSERT_EQ(archive.buckets().size(), 1u);
        EXPECT_EQ(archive.buckets()[0].observedSeconds, c.observed) << c.sample.download << " " << c.sample.upload;
    }
}

TEST(TrafficArchive, IgnoresStaleAndUnusableSamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Date last = utc(0, 10, 0, 10);
    // The first two are not newer than the last recording; the others carry a byte count that is
    // not a number, negative or infinite. One bad count refuses the whole sample, and lastRecorded
    // stays where it was.
    const TrafficSample ignored[] = {
        { last, 1, 1, 100, 100 },
        { last - Seconds(1), 1, 1, 100, 100 },
        { last + Seconds(3), 1, 1, 100, nan },
        { last + Seconds(3), 1, 1, -1, 100 },
        { last + Seconds(3), 1, 1, inf, 100 },
    };
    for (const auto& s : ignored) {
        TrafficArchive archive({}, last);
        archive.record(s);
        EXPECT_TRUE(archive.buckets().empty());
        EXPECT_EQ(archive.lastRecorded(), last);
    }
    TrafficArchive archive({}, last);
    archive.record({ last + Seconds(3), 0, 0, -0.0, 0 });
    EXPECT_EQ(archive.buckets().size(), 1u) << "negative zero counts as zero";
    // After an ignored sample the fallback interval runs from the older recording.
    TrafficArchive fallback({}, last);
    fallback.record({ last + Seconds(2), 0, 0, 0, nan });
    fallback.record({ last + Seconds(4), 0, 0, 0, 0 });
    // From second 10 to second 14 is 4 s; had the ignored sample moved lastRecorded, this would be
    // 2.
    EXPECT_EQ(fallback.buckets()[0].observedSeconds, 4);
}

TEST(TrafficArchive, CompactsAcrossDaysWithAMovingClock)
{
    ManualClock clock(utc(0, 0, 0));
    TrafficArchive archive;
    // One sample every 30 s for three days.
    while (clock.now() < utc(3, 0, 0)) {
        // The clock moves before the recording, so the first sample falls at 00:00:30 and the last
        // at midnight of day 3. That last one opens the single bucket beyond the 3 × 1,440
        // minutes.
        clock.advance(Seconds(30));
        archive.record(sample(clock.now(), 10, 2));
    }
    ASSERT_EQ(archive.buckets().size(), 3u * 24 * 60 + 1);

    // 24 hours before 12:30 on day 3 is 12:30 on day 2, which rounds down to 12:00. Two days and
    // 12 hours lie before that, hence 60 hourly buckets.
    clock.set(utc(3, 12, 30));
    archive.compact(30, clock.now());
    // Hourly before the whole hour at or before 24 hours ago, minutes from there on.
    const Date boundary = utc(2, 12, 0);
    std::size_t hourly = 0;
    for (const auto& b : archive.buckets()) {
        EXPECT_EQ(b.seconds, b.start < boundary ? 3'600 : 60) << b.id();
        hourly += b.seconds == 3'600;
    }
    EXPECT_EQ(hourly, 2u * 24 + 12);
    const auto& first = archive.buckets().front();
    // Its hour has 119 samples of 10 bytes and 2 s, giving 1,190 and 238; a full hour has 120,
    // giving 1,200 and 240.
    EXPECT_EQ(first, (TrafficBucket { utc(0, 0, 0), 3'600, 1'190, 0, 238 })) << "the first minute holds one sample";
    const auto& full = archive.buckets()[1];
    EXPECT_EQ(full, (TrafficBucket { utc(0, 1, 0), 3'600, 1'200, 0, 240 }));
    EXPECT_TRUE(std::is_sorted(archive.buckets().begin(), archive.buckets().end(),
        [](const TrafficBucket& a, const TrafficBucket& b) { return a.start < b.start; }));

    // Compacting again at the same time changes nothing.
    const auto once = archive;
    archive.compact(30, clock.now());
    EXPECT_EQ(archive, once);

    // An hour later the 12:00 hour of day 2 is folded too, and new minutes append after it.
    clock.set(utc(3, 13, 5));
    archive.record(sample(clock.now(), 10, 2));
    archive.compact(30, clock.now());
    // At 13:05 the boundary has moved to 13:00 on day 2, so the sixty minutes from 12:00 have
    // become one bucket.
    const auto folded = archive.bucketsInRange(utc(2, 12, 0), utc(2, 13, 0));
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0], (TrafficBucket { utc(2, 12, 0), 3'600, 1'200, 0, 240 }));
    EXPECT_EQ(archive.buckets().back().start, utc(3, 13, 5));
}

TEST(TrafficArchive, RetentionCutoff)
{
    struct Case {
        int retentionDays;
        int keptDays;
    };
    // Of these settings only 90 is used as given. The others come out as 30 days, even 91 and 60,
    // which ask for more.
    const Case cases[] = { { 90, 90 }, { 91, 30 }, { 60, 30 }, { 30, 30 }, { 0, 30 } };
    for (const auto& c : cases) {
        const Date now = utc(100, 6, 0);
        const Date cutoff = now - Seconds(c.keptDays * 86'400.0);
        // The first bucket ends exactly at the cutoff but starts before it and is dropped: the
        // start decides. The third is 60 days old and outlives only the 90-day setting, which is
        // why the expected size is 2 there and 1 elsewhere.
        TrafficArchive archive({ { cutoff - Seconds(3'600), 3'600, 1, 1, 1 }, { cutoff, 60, 2, 2, 2 },
                                   { now - Seconds(60 * 86'400.0), 3'600, 3, 3, 3 } },
            now - Seconds(1));
        archive.compact(c.retentionDays, now);
        ASSERT_FALSE(archive.buckets().empty());
        EXPECT_EQ(archive.buckets().front().download, 2) << c.retentionDays << ": the bucket at the cutoff survives";
        EXPECT_EQ(archive.buckets().size(), c.keptDays == 90 ? 2u : 1u);
        // Compaction removes buckets but leaves the time of the last recording alone, since new
        // samples are still judged against it.
        EXPECT_EQ(archive.lastRecorded(), now - Seconds(1));
    }
}

TEST(TrafficArchive, CompactionEdges)
{
    TrafficArchive empty({}, utc(0, 1, 0));
    empty.compact(30, utc(5, 0, 0));
    EXPECT_TRUE(empty.buckets().empty());
    EXPECT_EQ(empty.lastRecorded(), utc(0, 1, 0));

    // At 12:30 the minute at the hour boundary (12:00 the day before) stays a minute bucket; an
    // old hourly bucket absorbs a stray minute of its hour, its observed time capped.
    TrafficArchive archive(
        { { utc(0, 11, 0), 3'600, 100, 10, 3'590 }, { utc(0, 12, 0), 60, 5, 5, 60 }, { utc(0, 11, 59), 60, 7, 0, 30 } },
        std::nullopt);
    // The 11:00 hour takes in the minute at 11:59: 100 + 7 = 107 bytes down, and 3,590 + 30 =
    // 3,620 s cut to 3,600. The buckets were given out of order and come back sorted by start.
    archive.compact(30, utc(1, 12, 30));
    ASSERT_EQ(archive.buckets().size(), 2u);
    EXPECT_EQ(archive.buckets()[0], (TrafficBucket { utc(0, 11, 0), 3'600, 107, 10, 3'600 }));
    EXPECT_EQ(archive.buckets()[1], (TrafficBucket { utc(0, 12, 0), 60, 5, 5, 60 }));
}

TEST(TrafficArchive, BucketsInRangeNeverSplitsBuckets)
{
    const TrafficArchive archive({ { utc(0, 11, 0), 3'600, 1, 1, 1 }, { utc(0, 12, 0), 60, 1, 1, 1 } }, std::nullopt);
    // A bucket belongs to a range when its start is at or after the beginning and before the end.
    // One minute of range thus returns the whole 11:00 hour, while 11:30 to 12:00 returns nothing.
    EXPECT_EQ(archive.bucketsInRange(utc(0, 11, 0), utc(0, 11, 1)).size(), 1u);
    EXPECT_TRUE(archive.bucketsInRange(utc(0, 11, 30), utc(0, 12, 0)).empty());
    EXPECT_TRUE(archive.bucketsInRange(utc(0, 12, 0), utc(0, 12, 0)).empty());
    EXPECT_TRUE(archive.bucketsInRange(utc(0, 13, 0), utc(0, 10, 0)).empty());
    EXPECT_EQ(archive.bucketsInRange(utc(0, 0, 0), utc(1, 0, 0)).size(), 2u);
}

// The sum every view of a span shows: the buckets that start in it, and a stored count below zero
// or not a number as nothing, never as less.
TEST(TrafficArchive, BytesInRangeCountVolumesOnly)
{
    const TrafficArchive archive({ { utc(0, 11, 0), 3'600, 100, 10, 3'600 }, { utc(0, 12, 0), 60, -500, 5, 60 },
                                     { utc(0, 12, 1), 60, 7, std::nan(""), 60 } },
        std::nullopt);
    // Download is 100 + 0 + 7 and upload 10 + 5 + 0. An unusable count drops out alone; the other
    // direction of the same bucket still counts.
    EXPECT_EQ(archive.bytesInRange(utc(0, 0, 0), utc(1, 0, 0)), std::pair(107.0, 15.0));
    EXPECT_EQ(archive.bytesInRange(utc(0, 11, 30), utc(0, 12, 1)), std::pair(0.0, 5.0));
    EXPECT_EQ(archive.bytesInRange(utc(0, 13, 0), utc(0, 10, 0)), std::pair(0.0, 0.0));
}

TEST(TrafficArchive, StoredForm)
{
    TrafficArchive archive;
    archive.record(sample(utc(0, 10, 0, 0.5), 300, 3));
    const nlohmann::json encoded = archive;
    EXPECT_EQ(encoded.at("lastRecorded"), referenceSeconds(utc(0, 10, 0, 0.5)));
    EXPECT_EQ(encoded.at("buckets").at(0).at("seconds"), 60);
    EXPECT_EQ(encoded.get<TrafficArchive>(), archive);

    // An unset time is left out when written, and null is accepted for it when reading, so only
    // `buckets` is required at the top level.
    EXPECT_FALSE(nlohmann::json(TrafficArchive()).contains("lastRecorded"));
    auto nullLast = encoded;
    nullLast["lastRecorded"] = nullptr;
    EXPECT_FALSE(nullLast.get<TrafficArchive>().lastRecorded());
    expectRequiredKeys<TrafficArchive>(
        encoded, "/buckets/0", { "start", "seconds", "download", "upload", "observedSeconds" });
    expectRequiredKeys<TrafficArchive>(encoded, "", { "buckets" });
    auto fractionalSeconds = encoded;
    // A bucket's width is a whole number; a fraction is refused instead of being cut to 60.
    fractionalSeconds["buckets"][0]["seconds"] = 60.5;
    EXPECT_THROW(fractionalSeconds.get<TrafficArchive>(), nlohmann::json::exception);
}

TEST(TrafficBucket, Identity)
{
    // The id joins the start in Unix seconds, with its decimal even when it is zero, and the
    // width, so an hour and a minute with the same start differ.
    EXPECT_EQ((TrafficBucket { dateFromUnixSeconds(120), 60, 0, 0, 0 }).id(), "120.0:60");
    EXPECT_EQ((TrafficBucket { dateFromUnixSeconds(7'200.5), 3'600, 0, 0, 0 }).id(), "7200.5:3600");
}
