#include <gtest/gtest.h>

#include <algorithm>

#include "BandwidthCore/SocketTrafficAccumulator.h"

using namespace tallyvane;

namespace {

ProcessTraffic row(const char* name, std::int64_t pid, std::uint64_t received, std::uint64_t sent)
{
    return ProcessTraffic { name, pid, received, sent };
}

ProcessTraffic unattributed(std::uint64_t received, std::uint64_t sent)
{
    auto result = ProcessTraffic::unattributed();
    result.received = received;
    result.sent = sent;
    return result;
}

// Socket 7, closed by its process with data still on its way.
SocketObservation orphanedAt(std::uint64_t received)
{
    SocketObservation socket { 7, 0, "", received, 0 };
    socket.orphaned = true;
    return socket;
}

} // namespace

TEST(SocketTrafficAccumulator, ClosedSocketsNeverTakeBytesBack)
{
    SocketTrafficAccumulator accumulator;
    const std::set<std::int64_t> live = { 10, 20 };
    auto rows = accumulator.update(
        { { 1, 10, "curl", 1'000, 100 }, { 2, 10, "curl", 500, 50 }, { 3, 20, "ssh", 7, 8 } }, live);
    EXPECT_EQ(rows, (std::vector { unattributed(0, 0), row("curl", 10, 1'500, 150), row("ssh", 20, 7, 8) }))
        << "a process's first row holds its bytes so far";
    rows = accumulator.update(
        { { 1, 10, "curl", 1'000, 100 }, { 2, 10, "curl", 500, 50 }, { 3, 20, "ssh", 7, 8 } }, live);
    EXPECT_EQ(rows, (std::vector { unattributed(0, 0), row("curl", 10, 1'500, 150), row("ssh", 20, 7, 8) }));

    // Socket 2 closed, socket 1 moved 200 more, a new socket 4 arrived with its own history.
    rows = accumulator.update({ { 1, 10, "curl", 1'200, 100 }, { 4, 10, "curl", 300, 30 } }, live);
    EXPECT_EQ(rows[1], row("curl", 10, 2'000, 180));
    EXPECT_EQ(rows[2], row("ssh", 20, 7, 8)) << "a process without sockets keeps its totals";

    rows = accumulator.update({ { 4, 10, "curl", 100, 30 } }, live);
    EXPECT_EQ(rows[1].received, 2'100u) << "a counter lower than before (a recycled cookie) counts from zero";
}

TEST(SocketTrafficAccumulator, ASocketSkippedByOnePassIsNotCountedTwice)
{
    SocketTrafficAccumulator accumulator;
    const std::set<std::int64_t> live = { 10 };
    accumulator.update({ { 1, 10, "curl", 1'000, 100 } }, live);
    accumulator.update({}, live); // the socket walk missed it
    auto rows = accumulator.update({ { 1, 10, "curl", 1'200, 120 } }, live);
    EXPECT_EQ(rows[1], row("curl", 10, 1'200, 120));

    // Gone for longer than the remembered passes, it is forgotten for good.
    for (int pass = 0; pass <= SocketTrafficAccumulator::kPassesToRemember; ++pass)
        rows = accumulator.update({}, live);
    rows = accumulator.update({ { 1, 10, "curl", 1'200, 120 } }, live);
    EXPECT_EQ(rows[1].received, 2'400u) << "after that it counts as a new socket";
}

TEST(SocketTrafficAccumulator, AReusedPidWithAnotherNameIsAnotherProcess)
{
    SocketTrafficAccumulator accumulator;
    accumulator.update({ { 1, 10, "old", 1'000, 0 } }, { 10 });
    EXPECT_EQ(accumulator.update({ { 2, 10, "new", 5, 0 } }, { 10 }).size(), 3u);
}

TEST(SocketTrafficAccumulator, AnEndedProcessStaysUntilItsLastBytesAreReported)
{
    SocketTrafficAccumulator accumulator;
    accumulator.update({ { 1, 10, "wget", 1'000, 0 } }, { 10 });
    accumulator.update({ { 1, 10, "wget", 1'000, 0 } }, { 10 });
    // Process 10 is gone; its socket's destruction arrives a pass later and is still its own.
    EXPECT_EQ(accumulator.update({}, {}).size(), 2u);
    const auto rows = accumulator.update({}, { { 1, 1'400, 0 } }, {}, true);
    EXPECT_EQ(rows, (std::vector { unattributed(0, 0), row("wget", 10, 1'400, 0) }));

    for (int pass = 0; pass < SocketTrafficAccumulator::kPassesToRemember; ++pass)
        EXPECT_EQ(accumulator.update({}, {}), rows) << "reported for a few passes more";
    EXPECT_EQ(accumulator.update({}, {}), std::vector { unattributed(0, 0) }) << "then forgotten";
}

TEST(SocketTrafficAccumulator, ASharedSocketCountsOnce)
{
    SocketTrafficAccumulator accumulator;
    const std::set<std::int64_t> live = { 10, 11 };
    accumulator.update({ { 1, 10, "parent", 100, 0 }, { 1, 11, "child", 100, 0 } }, live);
    const auto rows = accumulator.update({ { 1, 10, "parent", 100, 0 }, { 1, 11, "child", 100, 0 } }, live);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], row("parent", 10, 100, 0));
}

// Each case: a first pass that sees socket 7 open (or not), then a pass in which it is reported
// destroyed with 5,000 received and 900 sent bytes in all.
struct ClosedCase {
    const char* name;
    std::vector<SocketObservation> seenOpen;
    std::uint64_t toOwner; // received bytes credited to process 10 in the end
    std::uint64_t toUnattributed;
};

class ClosedSockets : public ::testing::TestWithParam<ClosedCase> { };

TEST_P(ClosedSockets, EveryByteGoesToTheLastKnownOwnerOrToUnattributed)
{
    const auto& test = GetParam();
    SocketTrafficAccumulator accumulator;
    const std::set<std::int64_t> live = { 10 };
    // Process 10 holds socket 8 all along, so its row exists from the start.
    auto open = test.seenOpen;
    open.push_back({ 8, 10, "wget", 0, 0 });
    accumulator.update(open, live);
    accumulator.update(open, live);
    const auto rows = accumulator.update({ { 8, 10, "wget", 0, 0 } }, { { 7, 5'000, 900 } }, live, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].received, test.toOwner);
    EXPECT_EQ(rows[0].received, test.toUnattributed);
    EXPECT_EQ(rows[0].received + rows[1].received, 5'000u) << "every byte once";

    // The kernel reporting the same destruction twice changes nothing.
    const auto again = accumulator.update({ { 8, 10, "wget", 0, 0 } }, { { 7, 5'000, 900 } }, live, true);
    EXPECT_EQ(again, rows);
}

INSTANTIATE_TEST_SUITE_P(Accumulator, ClosedSockets,
    ::testing::Values(ClosedCase { "SeenWithItsOwner", { { 7, 10, "wget", 3'000, 100 } }, 5'000, 0 },
        ClosedCase { "LivedAndDiedBetweenTwoPasses", {}, 0, 5'000 },
        ClosedCase { "OwnerNeverReadable", { { 7, 0, "", 3'000, 100 } }, 0, 5'000 }),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SocketTrafficAccumulator, SocketsWithoutAReadableOwnerAreUnattributed)
{
    SocketTrafficAccumulator accumulator;
    accumulator.update({ { 1, 0, "", 100, 10 } }, {});
    const auto rows = accumulator.update({ { 1, 0, "", 250, 40 } }, {});
    EXPECT_EQ(rows, std::vector { unattributed(250, 40) });
}

// A pass that lists a socket still held but reads no owner for it, after a pass saw process 10
// hold it with 3,000 bytes received: process 10 closed it or exited between the socket walk and
// the descriptor scan, or handed it to a process this user cannot read. Each case: the passes
// after that one (where socket 7 has 4,500), then its destruction at 5,000 received bytes. Closed
// by its owner, the 4,500 bytes read before it let go are its own; what moved after that pass,
// when an unreadable process may have held it, is nobody's.
struct OwnerUnreadCase {
    const char* name;
    std::vector<SocketObservation> after;
    std::uint64_t toOwner;
    std::uint64_t toUnattributed;
};

class OwnerUnread : public ::testing::TestWithParam<OwnerUnreadCase> { };

TEST_P(OwnerUnread, AHolderThatLeftKeepsItsLastBytesAndAnUnreadOneGetsNone)
{
    const auto& test = GetParam();
    // Sent bytes follow the same path as received ones: each observation sends a tenth of what it
    // receives.
    const auto withSent = [](SocketObservation socket) {
        socket.sent = socket.received / 10;
        return socket;
    };
    SocketTrafficAccumulator accumulator;
    accumulator.update({ withSent({ 7, 10, "wget", 3'000, 0 }) }, {}, { 10 }, true);
    accumulator.update({ withSent({ 7, 0, "", 4'500, 0 }) }, {}, {}, true);
    for (const auto& socket : test.after)
        accumulator.update({ withSent(socket) }, {}, {}, true);
    const auto rows = accumulator.update({}, { { 7, 5'000, 500 } }, {}, true);
    EXPECT_EQ(rows,
        (std::vector { unattributed(test.toUnattributed, test.toUnattributed / 10),
            row("wget", 10, test.toOwner, test.toOwner / 10) }))
        << "every byte once";
}

INSTANTIATE_TEST_SUITE_P(Accumulator, OwnerUnread,
    ::testing::Values(OwnerUnreadCase { "DestroyedByTheNextPass", {}, 4'500, 500 },
        OwnerUnreadCase { "OrphanedByTheNextPass", { orphanedAt(4'800) }, 4'500, 500 },
        // Still sending for a while once orphaned (FIN-WAIT): those bytes moved after the unread pass.
        OwnerUnreadCase { "OrphanedAndSendingOverPasses", { orphanedAt(4'800), orphanedAt(4'900) }, 4'500, 500 },
        OwnerUnreadCase { "StillHeldUnreadByTheNextPass", { { 7, 0, "", 4'800, 0 } }, 3'000, 2'000 }),
    [](const auto& test) { return std::string(test.param.name); });

// A socket found unread and then held by a readable process: the former owner keeps what moved
// up to the unread pass, the holder gets what moved after it; every byte is counted once.
TEST(SocketTrafficAccumulator, AHolderAfterAnUnreadPassGetsOnlyWhatMovedAfterIt)
{
    struct Case {
        std::int64_t holder;
        const char* name;
        std::vector<ProcessTraffic> expected;
    };
    const Case cases[] = {
        { 20, "other", { unattributed(0, 0), row("wget", 10, 4'500, 0), row("other", 20, 500, 0) } },
        { 10, "wget", { unattributed(0, 0), row("wget", 10, 5'000, 0) } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SocketTrafficAccumulator accumulator;
        accumulator.update({ { 7, 10, "wget", 3'000, 0 } }, {}, { 10 }, true);
        accumulator.update({ { 7, 0, "", 4'500, 0 } }, {}, { 10 }, true);
        accumulator.update({ { 7, test.holder, test.name, 4'800, 0 } }, {}, { 10, 20 }, true);
        EXPECT_EQ(accumulator.update({}, { { 7, 5'000, 0 } }, { 10, 20 }, true), test.expected);
    }
}

// A socket closed with data still unsent lives on without an owner (FIN-WAIT) until the peer has
// taken it all: it keeps sending for its last owner, whether the socket walk shows it or not, and
// its destruction adds only what it sent since it was last seen.
TEST(SocketTrafficAccumulator, AnOrphanedSocketSendsForItsLastOwnerUntilItIsDestroyed)
{
    SocketTrafficAccumulator accumulator;
    accumulator.update({ { 7, 10, "uploader", 1, 3'000'000 } }, {}, { 10 }, true);
    // The process closed it and exited; the kernel goes on sending.
    SocketObservation orphan { 7, 0, "", 1, 4'000'000 };
    orphan.orphaned = true;
    accumulator.update({ orphan }, {}, {}, true);
    // Passes that do not show it, for longer than a missing socket is otherwise remembered.
    for (int pass = 0; pass <= 2 * SocketTrafficAccumulator::kPassesToRemember; ++pass)
        accumulator.update({}, {}, {}, true);
    EXPECT_EQ(accumulator.socketsKnown(), 1u) << "kept by cookie until the kernel reports it destroyed";
    const auto rows = accumulator.update({}, { { 7, 1, 5'000'001 } }, {}, true);
    EXPECT_EQ(rows, (std::vector { unattributed(0, 0), row("uploader", 10, 1, 5'000'001) }))
        << "5,000,001 bytes moved, 5,000,001 credited";
    EXPECT_EQ(accumulator.socketsKnown(), 0u);

    // Orphaned before any pass saw it held: nobody's, but still counted once.
    SocketObservation stray { 9, 0, "", 0, 700 };
    stray.orphaned = true;
    accumulator.update({ stray }, {}, {}, true);
    EXPECT_EQ(accumulator.update({}, { { 9, 0, 1'000 } }, {}, true)[0], unattributed(0, 1'000));
}

// When close notices were lost, a socket missing from the resynchronising pass may have closed
// unseen: it is remembered a few passes (the walk may only have skipped it) and then forgotten,
// so nothing is kept for good and nothing is counted twice.
TEST(SocketTrafficAccumulator, AfterLostNoticesAMissingSocketIsForgottenInTime)
{
    SocketTrafficAccumulator accumulator;
    const std::set<std::int64_t> live = { 10 };
    accumulator.update({ { 1, 10, "curl", 1'000, 0 }, { 2, 10, "curl", 500, 0 } }, {}, live, true);
    accumulator.update({ { 2, 10, "curl", 600, 0 } }, {}, live, false); // socket 1's notice was lost
    auto rows = accumulator.update({ { 1, 10, "curl", 1'100, 0 }, { 2, 10, "curl", 600, 0 } }, {}, live, true);
    EXPECT_EQ(rows[1].received, 1'700u) << "only skipped by the walk: it goes on from where it was";

    accumulator.update({ { 2, 10, "curl", 600, 0 } }, {}, live, false);
    for (int pass = 0; pass < SocketTrafficAccumulator::kPassesToRemember; ++pass)
        accumulator.update({ { 2, 10, "curl", 600, 0 } }, {}, live, true);
    EXPECT_EQ(accumulator.socketsKnown(), 1u) << "socket 1 is forgotten";
    rows = accumulator.update({ { 2, 10, "curl", 600, 0 } }, {}, live, true);
    EXPECT_EQ(rows[1].received, 1'700u);
}
