#include <gtest/gtest.h>

#include "BandwidthCore/SocketTrafficAccumulator.h"

using namespace tallyvane;

TEST(SocketTrafficAccumulator, ClosedSocketsNeverTakeBytesBack)
{
    SocketTrafficAccumulator accumulator;
    const std::set<std::int64_t> live = { 10, 20 };
    auto rows = accumulator.update(
        { { 1, 10, "curl", 1'000, 100 }, { 2, 10, "curl", 500, 50 }, { 3, 20, "ssh", 7, 8 } }, live);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (ProcessTraffic { "curl", 10, 1'500, 150, 0, 0 }));
    EXPECT_EQ(rows[1], (ProcessTraffic { "ssh", 20, 7, 8, 0, 0 }));

    // Socket 2 closed, socket 1 moved 200 more, a new socket 4 arrived with its own history.
    rows = accumulator.update({ { 1, 10, "curl", 1'200, 100 }, { 4, 10, "curl", 300, 30 } }, live);
    EXPECT_EQ(rows[0], (ProcessTraffic { "curl", 10, 2'000, 180, 0, 0 }));
    EXPECT_EQ(rows[1], (ProcessTraffic { "ssh", 20, 7, 8, 0, 0 })) << "a process without sockets keeps its totals";

    // A counter lower than before (a recycled cookie) counts from zero and never subtracts.
    rows = accumulator.update({ { 4, 10, "curl", 100, 30 } }, live);
    EXPECT_EQ(rows[0].received, 2'100u) << "a counter lower than before counts from zero";
}

TEST(SocketTrafficAccumulator, ASocketSkippedByOnePassIsNotCountedTwice)
{
    SocketTrafficAccumulator accumulator;
    const std::set<std::int64_t> live = { 10 };
    accumulator.update({ { 1, 10, "curl", 1'000, 100 } }, live);
    accumulator.update({}, live); // the socket walk missed it
    auto rows = accumulator.update({ { 1, 10, "curl", 1'200, 120 } }, live);
    EXPECT_EQ(rows[0], (ProcessTraffic { "curl", 10, 1'200, 120, 0, 0 }));

    // Gone for longer than the remembered passes, it is forgotten for good.
    for (int pass = 0; pass <= SocketTrafficAccumulator::kPassesToRemember; ++pass)
        rows = accumulator.update({}, live);
    rows = accumulator.update({ { 1, 10, "curl", 1'200, 120 } }, live);
    EXPECT_EQ(rows[0].received, 2'400u) << "after that it counts as a new socket";
}

TEST(SocketTrafficAccumulator, ForgetsEndedProcessesAndTellsReusedPidsApart)
{
    SocketTrafficAccumulator accumulator;
    accumulator.update({ { 1, 10, "old", 1'000, 0 } }, { 10 });
    auto rows = accumulator.update({ { 2, 10, "new", 5, 0 } }, { 10 });
    ASSERT_EQ(rows.size(), 2u) << "same pid, another name: another identity";
    rows = accumulator.update({}, {});
    EXPECT_TRUE(rows.empty());
}

TEST(SocketTrafficAccumulator, ASharedSocketCountsOnce)
{
    SocketTrafficAccumulator accumulator;
    const auto rows = accumulator.update({ { 1, 10, "parent", 100, 0 }, { 1, 11, "child", 100, 0 } }, { 10, 11 });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pid, 10);
}
