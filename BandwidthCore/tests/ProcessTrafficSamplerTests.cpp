/*
 * Tests how cumulative per-process counters become rates and interval byte counts.
 * ProcessTrafficSampler reads a source, compares the rows with the snapshot of an earlier pass and
 * divides by the time between them, which a ManualClock controls. ScriptedSource replays rows,
 * errors and callbacks to test the sampler alone; AccumulatedSource puts a
 * SocketTrafficAccumulator behind it to test the whole chain. A pass without a usable baseline
 * returns nothing but stores its snapshot for the next one.
 */
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "BandwidthCore/ProcessTrafficSampler.h"
#include "BandwidthCore/SocketTrafficAccumulator.h"
#include "MeterCore/MeterError.h"

using namespace tallyvane;

namespace {

// Snapshots as a test sets them; an error to throw stands for a failing platform read.
class ScriptedSource final : public ProcessTrafficSource {
public:
    // The callback runs before the failure check and before rows is copied, so it can act in the
    // middle of a read. The stop token is ignored here, which leaves noticing a cancellation to
    // the sampler.
    std::vector<ProcessTraffic> read(std::stop_token) override
    {
        ++reads;
        if (onRead)
            onRead();
        if (failure)
            throw *failure;
        return rows;
    }
    std::vector<ProcessTraffic> rows;
    // Stays set and is thrown on every read until the test resets it.
    std::optional<MeterError> failure;
    std::function<void()> onRead;
    int reads = 0;
};

ProcessTraffic row(const std::string& name, std::int64_t pid, std::uint64_t received, std::uint64_t sent)
{
    return { name, pid, received, sent, 0, 0 };
}

struct ProcessTrafficSamplerTest : ::testing::Test {
    std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    // Must be declared before sampler, whose initialiser uses it; members are constructed in
    // declaration order.
    ManualClock clock;
    ProcessTrafficSampler sampler { source, clock };
};

} // namespace

TEST_F(ProcessTrafficSamplerTest, FirstPassSetsTheBaselineSecondGivesRates)
{
    source->rows = { row("Safari", 812, 10'000, 5'000), row("Mail", 90, 100, 100) };
    EXPECT_TRUE(sampler.sample().empty());
    EXPECT_EQ(sampler.previousTime(), clock.now());

    clock.advance(Seconds(3));
    // The order differs from the first snapshot, so rows have to be matched by id and not by
    // position. Over 3 s, Safari's 3,000 bytes received give 1,000 per second and its 600 sent
    // give 200. The result is sorted by the sum of both rates, largest first, and idle Mail is
    // still listed.
    source->rows = { row("Mail", 90, 100, 100), row("Safari", 812, 13'000, 5'600), row("New", 5, 1'500, 0) };
    const auto rows = sampler.sample();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id(), "812:Safari");
    EXPECT_EQ(rows[0].download, 1'000);
    EXPECT_EQ(rows[0].upload, 200);
    EXPECT_EQ(rows[0].received, 13'000u);
    EXPECT_EQ(rows[0].receivedInInterval, 3'000u);
    EXPECT_EQ(rows[0].sentInInterval, 600u);
    EXPECT_EQ(rows[1].id(), "5:New") << "a process new in this interval is compared with zero";
    EXPECT_EQ(rows[1].receivedInInterval, 1'500u);
    EXPECT_EQ(rows[1].download, 500);
    EXPECT_EQ(rows[2].id(), "90:Mail");
    EXPECT_EQ(rows[2].download, 0);
    EXPECT_EQ(rows[2].receivedInInterval, 0u);
}

TEST_F(ProcessTrafficSamplerTest, CountersThatWentBackAreLeftOutOnce)
{
    source->rows = { row("A", 1, 1'000, 1'000) };
    sampler.sample();
    clock.advance(Seconds(1));
    // Received grew, but sent fell from 1,000 to 500, and one falling counter is enough to drop
    // the row. The lower values still become the new baseline, so the next pass yields 2,500 -
    // 2,000 = 500 and 700 - 500 = 200.
    source->rows = { row("A", 1, 2'000, 500) };
    EXPECT_TRUE(sampler.sample().empty());
    clock.advance(Seconds(1));
    source->rows = { row("A", 1, 2'500, 700) };
    const auto rows = sampler.sample();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].download, 500);
    EXPECT_EQ(rows[0].upload, 200);
}

TEST_F(ProcessTrafficSamplerTest, GapsOutsideZeroToThirtySecondsRebase)
{
    // An interval counts only if it is longer than 0 and shorter than 30 s. Both limits are
    // excluded, and -5 stands for a clock that was set back.
    for (const double gap : { 30.0, 0.0, -5.0 }) {
        sampler.reset();
        source->rows = { row("A", 1, 1'000, 0) };
        sampler.sample();
        clock.advance(Seconds(gap));
        source->rows = { row("A", 1, 2'000, 0) };
        EXPECT_TRUE(sampler.sample().empty()) << gap;
        EXPECT_EQ(sampler.previous().at("1:A").received, 2'000u) << "the snapshot is replaced";
        clock.advance(Seconds(1));
        source->rows = { row("A", 1, 2'100, 0) };
        ASSERT_EQ(sampler.sample().size(), 1u);
    }
    sampler.reset();
    source->rows = { row("A", 1, 1'000, 0) };
    sampler.sample();
    clock.advance(Seconds(29.9));
    source->rows = { row("A", 1, 2'000, 0) };
    EXPECT_EQ(sampler.sample().size(), 1u);
}

TEST_F(ProcessTrafficSamplerTest, EqualSumsKeepSourceOrderAndDuplicateIdsUseTheFirstSnapshotRow)
{
    // Were the second B row with its 500 bytes taken as the baseline, the 300 read later would
    // look like a counter going back and B would vanish.
    source->rows = { row("A", 1, 0, 0), row("B", 2, 0, 0), row("C", 3, 0, 0), row("B", 2, 500, 0) };
    sampler.sample();
    EXPECT_EQ(sampler.previous().at("2:B").received, 0u) << "first row of an id wins";
    clock.advance(Seconds(1));
    // C and A both moved 100 bytes, one receiving and the other sending. Their sums tie, so C
    // stays ahead of A as in this list.
    source->rows = { row("C", 3, 100, 0), row("A", 1, 0, 100), row("B", 2, 300, 0), row("B", 2, 200, 0) };
    const auto rows = sampler.sample();
    ASSERT_EQ(rows.size(), 3u) << "an id is reported once, or its bytes would be counted twice";
    EXPECT_EQ(rows[0].id(), "2:B");
    EXPECT_EQ(rows[0].download, 300);
    EXPECT_EQ(rows[1].id(), "3:C");
    EXPECT_EQ(rows[2].id(), "1:A");
}

TEST_F(ProcessTrafficSamplerTest, FailuresLeaveTheSnapshotAlone)
{
    source->rows = { row("A", 1, 1'000, 0) };
    sampler.sample();
    // Kept to show that none of the three failures below, a throwing source, an empty result and a
    // cancellation, changes the stored rows or their time.
    const auto snapshot = sampler.previous();
    const auto time = sampler.previousTime();

    clock.advance(Seconds(1));
    source->failure = MeterError::timeout();
    EXPECT_THROW(sampler.sample(), MeterError);

    source->failure.reset();
    source->rows.clear();
    try {
        sampler.sample();
        ADD_FAILURE() << "an empty snapshot must fail";
    } catch (const MeterError& error) {
        EXPECT_EQ(error.kind(), MeterError::Kind::unavailable);
        EXPECT_STREQ(error.what(), "Per-app traffic is not available in this session.");
    }

    std::stop_source stop;
    source->rows = { row("A", 1, 9'000, 0) };
    // The stop arrives while the read is under way and the read still returns good rows. The
    // sampler must discard them; if it stored them, the last pass would find no bytes moved.
    source->onRead = [&stop] { stop.request_stop(); };
    EXPECT_THROW(sampler.sample(stop.get_token()), Cancelled);
    EXPECT_EQ(sampler.previous(), snapshot);
    EXPECT_EQ(sampler.previousTime(), time);

    source->onRead = nullptr;
    clock.advance(Seconds(1));
    const auto rows = sampler.sample();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].download, 4'000) << "8,000 bytes over the 2 s since the last good snapshot";
}

TEST_F(ProcessTrafficSamplerTest, AResetDuringAReadIsNotUndone)
{
    source->rows = { row("A", 1, 1'000, 0) };
    sampler.sample();
    clock.advance(Seconds(1));
    // The state lock is free while the source is read, so a reset can land in between.
    source->onRead = [this] { sampler.reset(); };
    // Without the reset this pass would report A with zero bytes. An empty result together with
    // the new time shows that the rows just read became a fresh baseline.
    EXPECT_TRUE(sampler.sample().empty());
    EXPECT_EQ(sampler.previousTime(), clock.now());
}

namespace {

// The per-socket source behind the sampler, as the Linux reader drives it: one accumulator pass
// per read over the sockets a test sets.
class AccumulatedSource final : public ProcessTrafficSource {
public:
    std::vector<ProcessTraffic> read(std::stop_token) override
    {
        auto rows = accumulator.update(sockets, closed, live, true);
        // A close notice is an event and is handed over once, while sockets and live describe a
        // state and stay until the test changes them.
        closed.clear();
        return rows;
    }
    SocketTrafficAccumulator accumulator;
    std::vector<SocketObservation> sockets;
    std::vector<ClosedSocket> closed;
    std::set<std::int64_t> live;
};

} // namespace

// One baseline for the whole chain: the sampler's first pass. A process that appears later has
// its first interval counted, and a consumer that adds up what every row moved (as the per-app
// accounting does) gets every byte once.
TEST(PerProcessTraffic, EveryByteOfANewProcessReachesTheConsumer)
{
    auto source = std::make_shared<AccumulatedSource>();
    ManualClock clock;
    ProcessTrafficSampler sampler(source, clock);
    source->live = { 20 };
    // These bytes were moved before the first pass, so they belong to the baseline and must never
    // reach a bucket.
    source->sockets = { { 1, 20, "ssh", 40'000, 4'000 } };
    EXPECT_TRUE(sampler.sample().empty()) << "the one baseline";

    // Adds up the bytes of each interval per id, so a byte reported twice or lost shows up in the
    // final totals.
    std::map<std::string, std::uint64_t> buckets;
    const auto pass = [&] {
        clock.advance(Seconds(3));
        const auto rows = sampler.sample();
        for (const auto& row : rows)
            buckets[row.id()] += row.receivedInInterval;
        return rows;
    };
    // The download starts and has moved 1,500,000 bytes by the next pass.
    source->live = { 10, 20 };
    source->sockets = { { 1, 20, "ssh", 40'000, 4'000 }, { 7, 10, "wget", 1'500'000, 100 } };
    const auto first = pass();
    // The third row is the accumulator's own one for unattributed traffic, present even when it
    // holds nothing.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].id(), "10:wget") << "reported in the interval it moved its first bytes";
    EXPECT_EQ(first[0].download, 500'000);
    // It moves 1,500,000 more and closes; its last bytes come with the destruction.
    source->sockets = { { 1, 20, "ssh", 40'000, 4'000 }, { 7, 10, "wget", 2'900'000, 100 } };
    // Adds 2,900,000 - 1,500,000 = 1,400,000 bytes to wget.
    pass();
    // Process 10 has exited, yet its row has to remain for this pass, or the final 100,000 bytes
    // from the close notice would have no id to go to.
    source->live = { 20 };
    source->sockets = { { 1, 20, "ssh", 40'000, 4'000 } };
    source->closed = { { 7, 3'000'000, 100 } };
    pass();
    // A further pass with nothing new must add zero, leaving 1,500,000 + 1,400,000 + 100,000 =
    // 3,000,000.
    pass();
    EXPECT_EQ(buckets["10:wget"], 3'000'000u) << "3,000,000 bytes moved, 3,000,000 in the buckets";
    EXPECT_EQ(buckets["20:ssh"], 0u) << "what moved before the baseline is not traffic of this session";
}
