/*
 * Checks how ActivityHistory::compact ages per-process byte counts and how an ActivityBucket is
 * written to and read from JSON. The current time is an argument of compact, so the tests can put
 * the one-day boundary and the retention cutoff on chosen minutes. Buckets older than a day fold
 * into one per process and hour, and the result of one compaction has to be valid input for the
 * next.
 */
#include <limits>

#include <gtest/gtest.h>

#include "BandwidthCore/ActivityHistory.h"
#include "MeterCore/Clock.h"
#include "TestData.h"

using namespace tallyvane;

namespace {

const Date day0 = dateFromUnixSeconds(1'773'100'800.0); // midnight UTC

Date utc(int day, int hour, int minute)
{
    return day0 + Seconds(day * 86'400.0 + hour * 3'600.0 + minute * 60.0);
}

// Upload is half of bytes in integer division, so a bucket of 1 byte down has 0 up. The id joins
// pid and name, as in "7:curl".
ActivityBucket bucket(Date minute, std::int32_t pid, const std::string& name, std::int64_t bytes)
{
    return { minute, std::to_string(pid) + ":" + name, name, pid, bytes, bytes / 2 };
}

} // namespace

TEST(ActivityHistory, FoldsOldMinutesPerProcessAndHourAcrossCompactions)
{
    ManualClock clock(utc(1, 12, 30));
    const std::vector<ActivityBucket> buckets = {
        bucket(utc(0, 12, 10), 7, "curl", 100),
        bucket(utc(0, 12, 20), 7, "curl", 300),
        bucket(utc(0, 12, 40), 7, "curl", 50), // after the boundary (12:30 the day before)
        bucket(utc(1, 12, 0), 7, "curl", 1),
    };
    auto compacted = ActivityHistory::compact(buckets, 30, clock.now());
    ASSERT_EQ(compacted.size(), 3u);
    EXPECT_EQ(compacted[0], (ActivityBucket { utc(0, 12, 0), "7:curl", "curl", 7, 400, 200 }));
    EXPECT_EQ(compacted[1], buckets[2]);
    EXPECT_EQ(compacted[2], buckets[3]);

    // 35 minutes later the boundary is 13:05 on day 0, so the 12:40 bucket is old too. It joins
    // the hour folded earlier: 400 + 50 = 450 down and 200 + 25 = 225 up.
    clock.set(utc(1, 13, 5));
    compacted = ActivityHistory::compact(compacted, 30, clock.now());
    ASSERT_EQ(compacted.size(), 2u);
    EXPECT_EQ(compacted[0], (ActivityBucket { utc(0, 12, 0), "7:curl", "curl", 7, 450, 225 }));
}

TEST(ActivityHistory, GroupsByIdentityNotByName)
{
    const std::vector<ActivityBucket> buckets = {
        bucket(utc(0, 3, 1), 7, "curl", 10), bucket(utc(0, 3, 2), 8, "curl", 20), // same name, other pid
        { utc(0, 3, 3), "7:curl", "curl-renamed", 7, 5, 5 }, // same id: merged, first name kept
        bucket(utc(0, 3, 4), 7, "wget", 40), // same pid, other name
    };
    // Two days on, all four buckets are past the boundary. The two with id 7:curl add up to 10 + 5
    // down and 5 + 5 up.
    const auto compacted = ActivityHistory::compact(buckets, 30, utc(2, 0, 0));
    ASSERT_EQ(compacted.size(), 3u);
    for (const auto& b : compacted)
        EXPECT_EQ(b.minute, utc(0, 3, 0));
    EXPECT_EQ(compacted[0], (ActivityBucket { utc(0, 3, 0), "7:curl", "curl", 7, 15, 10 }));
    EXPECT_EQ(compacted[1].id, "8:curl");
    EXPECT_EQ(compacted[2].id, "7:wget");
}

TEST(ActivityHistory, RetentionAndEdges)
{
    EXPECT_TRUE(ActivityHistory::compact({}, 30, utc(5, 0, 0)).empty());

    const Date now = utc(100, 0, 0);
    const std::vector<ActivityBucket> buckets = {
        bucket(now - Seconds(30 * 86'400.0), 1, "a", 1), // exactly at the 30-day cutoff
        bucket(now - Seconds(60 * 86'400.0), 1, "b", 1),
    };
    // A bucket exactly at the cutoff is kept. 90 days is the longest retention honoured here:
    // asking for 91 keeps fewer buckets than 90, not more.
    EXPECT_EQ(ActivityHistory::compact(buckets, 30, now).size(), 1u);
    EXPECT_EQ(ActivityHistory::compact(buckets, 91, now).size(), 1u);
    EXPECT_EQ(ActivityHistory::compact(buckets, 90, now).size(), 2u);
}

TEST(ActivityHistory, SumsSaturateInsteadOfWrapping)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const std::vector<ActivityBucket> buckets = {
        { utc(0, 3, 1), "1:a", "a", 1, max - 1, 0 },
        { utc(0, 3, 2), "1:a", "a", 1, 10, 0 },
    };
    // max - 1 plus 10 does not fit in a signed 64-bit integer, so the sum has to stop at max.
    const auto compacted = ActivityHistory::compact(buckets, 30, utc(2, 0, 0));
    ASSERT_EQ(compacted.size(), 1u);
    EXPECT_EQ(compacted[0].download, max);
}

TEST(ActivityBucket, StoredForm)
{
    const ActivityBucket original = bucket(utc(0, 3, 1), 812, "Safari", 1'000);
    const nlohmann::json encoded = original;
    EXPECT_EQ(encoded.at("minute"), referenceSeconds(utc(0, 3, 1)));
    EXPECT_EQ(encoded.get<ActivityBucket>(), original);
    expectRequiredKeys<ActivityBucket>(encoded, "", { "minute", "id", "name", "pid", "download", "upload" });
    auto wrongKind = encoded;
    wrongKind["pid"] = "812";
    EXPECT_THROW(wrongKind.get<ActivityBucket>(), nlohmann::json::exception);
    // 3,000,000,000 is a valid JSON integer but above the 32-bit maximum of 2,147,483,647; it must
    // be refused, not narrowed to another pid.
    auto tooLarge = encoded;
    tooLarge["pid"] = 3'000'000'000LL;
    EXPECT_THROW(tooLarge.get<ActivityBucket>(), nlohmann::json::exception);
}
