/*
 * Opens real TCP connections over loopback, in IPv4 and IPv6, and checks what the kernel's socket
 * listing, the map from socket inodes to processes and the traffic source report about them. The
 * tests that count bytes follow one path: open a connection, transfer a known amount, wait until
 * the acknowledgements have caught up, then look the sockets up by inode or sample the source. The
 * last two tests open no connection: one cancels a read beforehand, the other feeds the source a
 * scripted close notice.
 */
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <unistd.h>

#include "BandwidthCore/ProcessTrafficSampler.h"
#include "MeterCore/MeterError.h"
#include "Platform/Linux/SockDiagReader.h"
#include "Platform/Linux/SocketOwnerMap.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Linux/tests/LoopbackConnection.h"
#include "Platform/Linux/tests/ScriptedDestroyFeed.h"

using namespace tallyvane;

namespace {

constexpr std::size_t kBytes = 1'234'567;

// Takes a fresh listing on each call, so two calls are two snapshots and a returned copy keeps its
// old counters. A failed listing and an unknown inode both give nullopt.
std::optional<TcpSocketCounters> findSocket(std::uint64_t inode)
{
    const auto sockets = SockDiagReader::read();
    if (!sockets)
        return std::nullopt;
    for (const auto& socket : *sockets) {
        if (socket.inode == inode)
            return socket;
    }
    return std::nullopt;
}

// The peer acknowledges on its own schedule; wait (bounded) until all sent bytes are.
void waitUntilAcked(std::uint64_t clientInode, std::uint64_t bytes)
{
    // Running out of time is not reported here: the function just returns, and the caller's
    // expectations have to notice a count that is too low.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto client = findSocket(clientInode);
        if (client && client->bytesAcked >= bytes)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<ProcessTraffic> ownRow(const std::vector<ProcessTraffic>& rows)
{
    for (const auto& row : rows) {
        if (row.pid == ::getpid())
            return row;
    }
    return std::nullopt;
}

// The parameter is the address family, which each test hands to LoopbackConnection.
class SocketTraffic : public ::testing::TestWithParam<int> { };

} // namespace

TEST_P(SocketTraffic, SockDiagSeesTheBytesOfBothEnds)
{
    LoopbackConnection connection(GetParam());
    connection.transfer(kBytes);
    waitUntilAcked(connection.clientInode(), kBytes);

    const auto client = findSocket(connection.clientInode());
    const auto server = findSocket(connection.serverInode());
    ASSERT_TRUE(client);
    ASSERT_TRUE(server);
    // The connecting end's count includes the one sequence number of its SYN.
    EXPECT_GE(client->bytesAcked, kBytes);
    // With the SYN's one, 1,234,567 and 1,234,568 both pass, and anything higher means bytes were
    // counted twice.
    EXPECT_LE(client->bytesAcked, kBytes + 1);
    // The transfer runs one way, from client to server, so the connecting end receives no data.
    EXPECT_EQ(client->bytesReceived, 0u);
    EXPECT_EQ(server->bytesReceived, kBytes);
    EXPECT_EQ(server->uid, ::geteuid());
    EXPECT_NE(client->cookie, server->cookie);
}

TEST_P(SocketTraffic, AListedSocketAskedForAloneReadsItsNewCounters)
{
    LoopbackConnection connection(GetParam());
    // Both ends are listed before the transfer, so these copies hold counters that are out of date
    // by the time they are asked for again.
    const auto client = findSocket(connection.clientInode());
    const auto server = findSocket(connection.serverInode());
    ASSERT_TRUE(client);
    ASSERT_TRUE(server);
    connection.transfer(kBytes);
    waitUntilAcked(connection.clientInode(), kBytes);

    const std::vector<TcpSocketCounters> listed { *client, *server };
    const auto again = SockDiagReader::reread(listed);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 2u);
    // Comparing the whole struct works because the connection is idle by now, so two reads in a
    // row find the same counters. The indexes rely on the answer keeping the order of the request:
    // client, then server.
    EXPECT_EQ((*again)[0], *findSocket(connection.clientInode())) << "the same as a listing now reads";
    EXPECT_EQ((*again)[1].cookie, server->cookie);
    EXPECT_EQ((*again)[1].bytesReceived, kBytes);

    // Another socket at the same addresses is not the one listed.
    auto stranger = *client;
    // Only the cookie changes, so the addresses still match a live socket. Two sockets are asked
    // for and one comes back, which shows that the cookie decides.
    ++stranger.cookie;
    EXPECT_EQ(SockDiagReader::reread(std::vector { stranger, *server })->size(), 1u);

    connection.close();
    // Sockets that are gone are dropped from the answer and are no error: the result holds a
    // value, and that value is an empty list.
    const auto closed = SockDiagReader::reread(listed);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->empty()) << "gone, or a TIME_WAIT entry without counters";
}

TEST_P(SocketTraffic, SocketsAreMappedToThisProcess)
{
    LoopbackConnection connection(GetParam());
    const auto owners = SocketOwnerMap::scan();
    EXPECT_TRUE(owners.livePids.contains(::getpid()));
    // Stops the test before at(), which throws for an inode that is not in the map.
    ASSERT_TRUE(owners.ownerOfInode.contains(connection.clientInode()));
    EXPECT_EQ(owners.ownerOfInode.at(connection.clientInode()), ::getpid());
    EXPECT_EQ(owners.ownerOfInode.at(connection.serverInode()), ::getpid());
    EXPECT_FALSE(SocketOwnerMap::processName(::getpid()).empty());
}

TEST_P(SocketTraffic, ConnectionsBetweenLoopbackAddressesAreLeftOut)
{
    const auto connection = std::make_unique<LoopbackConnection>(GetParam());
    EXPECT_TRUE(findSocket(connection->clientInode())->loopback);

    auto source = std::make_shared<SocketTrafficSource>();
    ManualClock clock;
    ProcessTrafficSampler sampler(source, clock);
    // Sampled once before the transfer, so that the bytes fall between two samples. The manual
    // clock then moves on by two seconds without any waiting.
    sampler.sample();
    connection->transfer(kBytes);
    waitUntilAcked(connection->clientInode(), kBytes);
    clock.advance(Seconds(2));
    sampler.sample();
    connection->close(); // its destruction is left out as well
    clock.advance(Seconds(2));
    const auto rows = sampler.sample();
    // Both ends are this process's: counted, they would show the same bytes twice.
    EXPECT_FALSE(ownRow(rows));
    // Reads the source directly too, so the connection must be missing there and not just from the
    // sampler's rows. The empty stop token never asks for a stop.
    EXPECT_FALSE(ownRow(source->read({})));
}

// The lambda gives each instance a readable suffix, so a failing test name ends in /IPv4 or /IPv6.
INSTANTIATE_TEST_SUITE_P(Loopback, SocketTraffic, ::testing::Values(AF_INET, AF_INET6),
    [](const auto& test) { return test.param == AF_INET ? std::string("IPv4") : std::string("IPv6"); });

TEST(SocketTrafficSource, StopTokenCancels)
{
    std::stop_source stop;
    // Requested before the read starts, so the outcome does not depend on timing between threads.
    stop.request_stop();
    SocketTrafficSource source;
    EXPECT_THROW(source.read(stop.get_token()), Cancelled);
}

TEST(SocketTrafficSource, LostCloseNoticesAreSaidOnceAndWhatCannotBeCreditedIsUnattributed)
{
    auto feed = std::make_unique<ScriptedDestroyFeed>();
    // The source takes ownership of the feed, so this raw pointer is the way to script it
    // afterwards. It is valid only while the source holds the feed.
    auto* script = feed.get();
    SocketTrafficSource source(std::move(feed));
    const auto before = source.read({});
    EXPECT_FALSE(source.notice());

    // The queue overflowed; of what it held, one socket that lived and died between two passes.
    script->next = { { TcpSocketCounters { 0xfeed'0000'0001, 0, 0, 7'000, 300 } }, true };
    const auto after = source.read({});
    ASSERT_TRUE(after[0].isUnattributed());
    // Compared as a difference from the first read, and with "at least", because the row may hold
    // other traffic besides the scripted 7,000 bytes received and 300 sent.
    EXPECT_GE(after[0].received - before[0].received, 7'000u);
    EXPECT_GE(after[0].sent - before[0].sent, 300u);
    EXPECT_EQ(source.notice(), SocketTrafficSource::kCloseNoticesLost);

    source.read({});
    EXPECT_EQ(source.notice(), SocketTrafficSource::kCloseNoticesLost) << "said once, it stands for the session";
}
