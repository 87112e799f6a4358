#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/SocketOwnerCache.h"
#include "Platform/Linux/tests/LoopbackConnection.h"

using namespace tallyvane;

TEST(SocketOwnerCache, ScansOnlyWhenSomethingChanged)
{
    LoopbackConnection first;
    SocketOwnerCache cache;
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::uint64_t> known = { first.clientInode(), first.serverInode(), 1 /* nobody's */ };

    auto owners = cache.resolve(known, {}, t0);
    EXPECT_EQ(cache.scans(), 1u);
    EXPECT_EQ(owners.ownerOfInode.at(first.clientInode()), ::getpid());
    EXPECT_FALSE(owners.ownerOfInode.contains(1));

    owners = cache.resolve(known, {}, t0 + std::chrono::seconds(1));
    EXPECT_EQ(cache.scans(), 1u) << "same sockets, same owners: no scan";
    EXPECT_EQ(owners.ownerOfInode.at(first.serverInode()), ::getpid());
    EXPECT_TRUE(owners.livePids.contains(::getpid()));

    LoopbackConnection second;
    owners = cache.resolve({ first.clientInode(), second.clientInode() }, {}, t0 + std::chrono::seconds(2));
    EXPECT_EQ(cache.scans(), 2u) << "a socket never seen before";
    EXPECT_EQ(owners.ownerOfInode.at(second.clientInode()), ::getpid());

    cache.resolve({ first.clientInode() }, {}, t0 + std::chrono::seconds(3));
    EXPECT_EQ(cache.scans(), 2u);
    cache.resolve({ first.clientInode() }, {}, t0 + std::chrono::seconds(2) + SocketOwnerCache::kMaxAge);
    EXPECT_EQ(cache.scans(), 3u) << "an old scan is renewed";
    cache.resolve({ first.clientInode() }, {}, t0);
    EXPECT_EQ(cache.scans(), 4u) << "a steady clock that went back is not trusted";
}

TEST(SocketOwnerCache, AnOwnerThatExitedTriggersAScan)
{
    LoopbackConnection connection;
    const std::vector<std::uint64_t> inodes = { connection.clientInode(), connection.serverInode() };
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps the inherited sockets until told to exit.
        char byte = 0;
        ::close(release[1]);
        [[maybe_unused]] const auto got = ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(release[0]);
    connection.close(); // now only the child holds them

    SocketOwnerCache cache;
    const auto t0 = std::chrono::steady_clock::now();
    auto owners = cache.resolve(inodes, {}, t0);
    ASSERT_TRUE(owners.ownerOfInode.contains(inodes[0]));
    EXPECT_EQ(owners.ownerOfInode.at(inodes[0]), child);

    ::close(release[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    owners = cache.resolve(inodes, {}, t0 + std::chrono::seconds(1));
    EXPECT_EQ(cache.scans(), 2u);
    EXPECT_FALSE(owners.ownerOfInode.contains(inodes[0]));
}
