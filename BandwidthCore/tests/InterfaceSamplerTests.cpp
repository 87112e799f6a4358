/*
 * Checks how interface counters become throughput samples. InterfaceSampler reads a list from its
 * source, picks the interfaces that count, adds up their totals and hands them with the clock's
 * time to CounterDelta, which compares them with the previous reading. The first reading only lays
 * a base, so most tests call sample() once, change the list, advance the clock and sample again.
 * Fakes for the source and the clock make the bytes and seconds exact; one test uses two threads
 * to check that a reading is taken as a whole.
 */
#include <atomic>
#include <cmath>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BandwidthCore/InterfaceSampler.h"
#include "TestData.h"

using namespace tallyvane;

namespace {

const Date t0 = dateFromUnixSeconds(1'700'000'000.0);

// The platform list as a test sets it; no value stands for a failing call.
class ListedInterfaces final : public InterfaceCounterSource {
public:
    // Returns a copy, so a test can edit list between two passes without touching a reading
    // already taken.
    std::optional<std::vector<InterfaceCounters>> read() const override { return list; }
    std::optional<std::vector<InterfaceCounters>> list = std::vector<InterfaceCounters> {};
};

// The three flags are up, loopback and physical, in that order. The default route flag is not set
// here.
InterfaceCounters physical(const std::string& name, std::uint64_t received, std::uint64_t sent)
{
    return { name, true, false, true, received, sent };
}

// One interface whose counter moves 1,000 bytes at each read, and a clock a second on at each look:
// readings that interleave (one thread's list taken between another's list and its update) would
// count some bytes twice or re-base on a total that seems to go down.
class SteppingInterfaces final : public InterfaceCounterSource {
public:
    std::optional<std::vector<InterfaceCounters>> read() const override
    {
        // fetch_add returns the old value, so the step is added again to report the total after
        // this read.
        return std::vector<InterfaceCounters> { physical("eth0", received.fetch_add(1'000) + 1'000, 0) };
    }
    mutable std::atomic<std::uint64_t> received = 0;
};

class SteppingClock final : public Clock {
public:
    // Each look moves the time on by one second, which keeps the gap between consecutive readings
    // inside the range that yields a sample.
    Date now() const override { return t0 + Seconds(static_cast<double>(++m_looks)); }

private:
    mutable std::atomic<int> m_looks = 0;
};

// The sampler is built from source and clock, and members are initialized in the order they are
// declared, so it has to stay last.
struct InterfaceSamplerTest : ::testing::Test {
    std::shared_ptr<ListedInterfaces> source = std::make_shared<ListedInterfaces>();
    ManualClock clock { t0 };
    InterfaceSampler sampler { source, clock };
};

} // namespace

TEST(CounterDelta, FirstReadingOnlySetsTheBase)
{
    CounterDelta delta;
    EXPECT_FALSE(delta.update(t0, 10'000, 5'000));
    const auto sample = delta.update(t0 + Seconds(1), 13'000, 6'500);
    ASSERT_TRUE(sample);
    EXPECT_EQ(*sample, (TrafficSample { t0 + Seconds(1), 3'000, 1'500, 3'000, 1'500 }));
}

// A sample needs a gap from 0.25 s up to but not including 15 s, and neither total may go down.
TEST(CounterDelta, GapAndDirectionRules)
{
    struct Case {
        double gap;
        std::uint64_t received;
        std::uint64_t sent;
        bool yields;
    };
    const Case cases[] = {
        { 0.25, 1'100, 1'100, true },
        { 0.249, 1'100, 1'100, false },
        { 14.999, 1'100, 1'100, true },
        { 15, 1'100, 1'100, false },
        { 0, 1'100, 1'100, false },
        { -1, 1'100, 1'100, false }, // clock set back
        { 1, 1'000, 1'100, true }, // received unchanged: download 0
        { 1, 999, 1'100, false }, // received went down (counter reset)
        { 1, 1'100, 999, false },
        { std::numeric_limits<double>::quiet_NaN(), 1'100, 1'100, false },
    };
    for (const auto& c : cases) {
        CounterDelta delta;
        // Lays the base of 1,000 bytes each way; the case's own reading is the second one.
        delta.update(t0, 1'000, 1'000);
        const Date later = t0 + Seconds(c.gap);
        const auto sample = delta.update(later, c.received, c.sent);
        EXPECT_EQ(sample.has_value(), c.yields) << "gap " << c.gap;
        // Every reading becomes the base, with or without a sample.
        ASSERT_TRUE(delta.previous());
        // Holds for rejected readings too; otherwise a single reset or a long pause would block
        // the samples after it.
        EXPECT_EQ(delta.previous()->received, c.received);
        if (sample && c.received == 1'000) {
            EXPECT_EQ(sample->download, 0);
        }
    }
}

TEST(CounterDelta, MeasuresFromTheLowerTotalsAfterAReset)
{
    CounterDelta delta;
    delta.update(t0, 5'000, 5'000);
    // The drop from 5,000 to 100 gives no sample but leaves 100 as the new base. The next reading
    // then counts 400 - 100 = 300 down and 300 - 100 = 200 up.
    EXPECT_FALSE(delta.update(t0 + Seconds(1), 100, 100));
    const auto sample = delta.update(t0 + Seconds(2), 400, 300);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->downloadedBytes, 300);
    EXPECT_EQ(sample->uploadedBytes, 200);
}

TEST_F(InterfaceSamplerTest, CountsOnlyPhysicalInterfacesThatAreUp)
{
    // No entry carries a default route, so the physical interfaces that are up are counted.
    source->list = std::vector<InterfaceCounters> {
        physical("eth0", 1'000, 100),
        { "lo", true, true, false, 50'000, 50'000 },
        { "docker0", true, false, false, 70'000, 70'000 }, // bridge: not physical
        { "wlan0", false, false, true, 90'000, 90'000 }, // down
        physical("eth0", 1'000'000, 1'000'000), // listed twice: the first entry wins
        physical("wlan1", 2'000, 200),
    };
    EXPECT_FALSE(sampler.sample());
    EXPECT_EQ(sampler.interfaces(), (std::set<std::string> { "eth0", "wlan1" }));
    ASSERT_TRUE(sampler.delta().previous());
    // 1,000 from eth0 plus 2,000 from wlan1; the second eth0 entry with its 1,000,000 bytes is
    // left out.
    EXPECT_EQ(sampler.delta().previous()->received, 3'000u);

    (*source->list)[0].received += 600;
    (*source->list)[2].received += 99'999; // a bridge's traffic is not counted
    // 600 bytes over 3 s make 200 bytes per second.
    clock.advance(Seconds(3));
    const auto sample = sampler.sample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->downloadedBytes, 600);
    EXPECT_EQ(sample->download, 200);
    EXPECT_EQ(sample->time, clock.now());
}

// The interfaces of the default route are the way out, of whatever kind; the hardware interfaces
// stand in only when no interface carries one.
TEST_F(InterfaceSamplerTest, CountsTheWayOutWhateverItsKind)
{
    // Takes its argument by value, so the same veth or bridge can appear with and without a
    // default route.
    const auto routed = [](InterfaceCounters entry) {
        entry.defaultRoute = true;
        return entry;
    };
    const InterfaceCounters veth { "veth0", true, false, false, 1'000, 100 };
    const InterfaceCounters bridge { "br0", true, false, false, 1'000, 100 };
    const InterfaceCounters tunnel { "wg0", true, false, false, 1'000, 100 };
    struct Case {
        const char* machine;
        std::vector<InterfaceCounters> list;
        std::set<std::string> counted;
    };
    // Counting a card together with the bridge or tunnel above it would count the same bytes
    // twice. A default route on a link that is down is ignored, and the cards stand in.
    const std::vector<Case> cases {
        { "a container: a veth is the way out", { routed(veth) }, { "veth0" } },
        { "a card and the containers' bridge", { routed(physical("eth0", 1, 1)), bridge }, { "eth0" } },
        { "a card under a bridge: counted once", { physical("eth0", 1, 1), routed(bridge) }, { "br0" } },
        { "a tunnel over a card", { physical("eth0", 1, 1), routed(tunnel) }, { "wg0" } },
        { "IPv4 and IPv6 out different ways", { routed(physical("eth0", 1, 1)), routed(tunnel) }, { "eth0", "wg0" } },
        { "a default route on a link that is down", { physical("eth0", 1, 1), routed({ "wg0", false }) }, { "eth0" } },
        { "no default route: the cards", { physical("eth0", 1, 1), veth }, { "eth0" } },
    };
    for (const auto& [machine, list, counted] : cases) {
        auto listed = std::make_shared<ListedInterfaces>();
        listed->list = list;
        // A new sampler for each case, so the set chosen for one machine does not carry over to
        // the next.
        InterfaceSampler fresh(listed, clock);
        fresh.sample();
        EXPECT_EQ(fresh.interfaces(), counted) << machine;
    }

    // A download across the veth reaches the samples.
    source->list = std::vector<InterfaceCounters> { routed(veth) };
    // Lays the base for the download below.
    sampler.sample();
    (*source->list)[0].received += 2'400'000;
    clock.advance(Seconds(1));
    const auto sample = sampler.sample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->download, 2'400'000);
}

TEST_F(InterfaceSamplerTest, AChangedInterfaceSetCostsOnePass)
{
    source->list = std::vector<InterfaceCounters> { physical("eth0", 1'000, 100), physical("wlan0", 1'000, 100) };
    sampler.sample();
    clock.advance(Seconds(1));
    ASSERT_TRUE(sampler.sample());

    (*source->list)[1].up = false;
    clock.advance(Seconds(1));
    // Without wlan0 the total falls from 2,000 to 1,000 bytes, which says nothing about traffic. A
    // joining interface would do the opposite and bring in its whole past count. So a changed set
    // only lays a new base, and the next pass measures from there.
    EXPECT_FALSE(sampler.sample()) << "the pass in which wlan0 went down";
    clock.advance(Seconds(1));
    EXPECT_TRUE(sampler.sample());
}

TEST_F(InterfaceSamplerTest, NoQualifyingInterfaceGivesZeroSamples)
{
    source->list = std::vector<InterfaceCounters> { physical("eth0", 1'000, 100) };
    sampler.sample();
    // A list holding only the loopback interface is a valid answer with nothing to count, unlike
    // an empty list, which is treated as a failure.
    source->list = std::vector<InterfaceCounters> { { "lo", true, true, false, 5, 5 } };
    clock.advance(Seconds(1));
    EXPECT_FALSE(sampler.sample()) << "the set became empty";
    clock.advance(Seconds(1));
    const auto sample = sampler.sample();
    // The set is now unchanged and both totals are zero, so the pass gives a sample of zero, not a
    // missing one.
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->download, 0);
    EXPECT_EQ(sample->upload, 0);
}

TEST_F(InterfaceSamplerTest, AFailedOrEmptyListKeepsTheBase)
{
    source->list = std::vector<InterfaceCounters> { physical("eth0", 1'000, 100) };
    sampler.sample();
    const auto base = sampler.delta().previous();

    // No value and an empty list are handled alike: no sample, and both base and names stay as
    // they were.
    for (const auto& broken : { std::optional<std::vector<InterfaceCounters>>(),
             std::optional<std::vector<InterfaceCounters>>(std::vector<InterfaceCounters> {}) }) {
        source->list = broken;
        clock.advance(Seconds(1));
        EXPECT_FALSE(sampler.sample());
        EXPECT_EQ(sampler.delta().previous(), base);
        EXPECT_EQ(sampler.interfaces(), std::set<std::string> { "eth0" });
    }
    // The base still carries the time of the first reading, so the bytes that passed during the
    // two failures are not lost but spread over the whole gap.
    source->list = std::vector<InterfaceCounters> { physical("eth0", 4'000, 100) };
    clock.advance(Seconds(1));
    const auto sample = sampler.sample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->download, 1'000) << "3,000 bytes over the 3 s since the old base";
}

TEST_F(InterfaceSamplerTest, ResetDropsBaseAndNames)
{
    source->list = std::vector<InterfaceCounters> { physical("eth0", 1'000, 100) };
    sampler.sample();
    EXPECT_EQ(sampler.resets(), 0u);
    // The interface set has to go together with the base; the next reading then starts afresh.
    sampler.reset();
    EXPECT_FALSE(sampler.delta().previous());
    EXPECT_TRUE(sampler.interfaces().empty());
    EXPECT_EQ(sampler.resets(), 1u);
    clock.advance(Seconds(1));
    const auto reading = sampler.read();
    // The counters did not change, but with the base gone this reading can only lay a new one.
    EXPECT_FALSE(reading.sample);
    EXPECT_EQ(reading.resets, 1u) << "a reading carries the resets before it";
}

TEST(InterfaceSamplerThreads, ReadingsFromTwoThreadsNeverInterleave)
{
    auto source = std::make_shared<SteppingInterfaces>();
    SteppingClock clock;
    InterfaceSampler sampler(source, clock);
    constexpr int kReads = 20'000;
    std::atomic<int> samples = 0;
    std::atomic<double> bytes = 0;
    // Both threads share this one sampler, so listing, taking the time and updating the base must
    // happen as one step.
    std::latch together(2);
    const auto reader = [&] {
        // Neither thread starts reading before both are here, which makes their calls overlap.
        together.arrive_and_wait();
        for (int i = 0; i < kReads; ++i) {
            if (const auto sample = sampler.sample()) {
                ++samples;
                // Both threads add to the same counters, so these are atomic.
                bytes += sample->downloadedBytes;
            }
        }
    };
    std::jthread other(reader);
    reader();
    // Joined by hand because the totals are checked before the jthread's destructor would do it.
    other.join();
    // The first read lays the base; every later one measures exactly the step since the one before.
    EXPECT_EQ(samples, 2 * kReads - 1);
    // 40,000 reads give 39,999 samples of 1,000 bytes. These are whole numbers far below 2^53, so
    // the sum of doubles is exact in whatever order the threads add.
    EXPECT_EQ(bytes, 1'000.0 * (2 * kReads - 1));
}
