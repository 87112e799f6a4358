// The store's per-app accounting on the kernel's own counters: downloads served across a veth pair
// between two network namespaces of the test's own.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Linux/tests/DownloadServer.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"
#include "Tallyvane/Bandwidth/tests/StoreFixture.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

class StoreAcrossALink : public BandwidthModelTest {
protected:
    void SetUp() override
    {
        BandwidthModelTest::SetUp();
        std::string whyNot;
        m_namespaces = NetworkNamespaces::create(whyNot);
        if (!m_namespaces)
            GTEST_SKIP() << whyNot;
    }
    void TearDown() override
    {
        BandwidthModelTest::TearDown();
        m_namespaces.reset();
    }
    // A real pass: the interval passes on the store's clock and on the wall clock alike.
    void livePass()
    {
        std::this_thread::sleep_for(100ms);
        pass(0.1);
    }
    std::int64_t allBucketBytes() const
    {
        std::int64_t sum = 0;
        for (const auto& bucket : m_store->buckets())
            sum += bucket.download;
        return sum;
    }
    std::unique_ptr<NetworkNamespaces> m_namespaces;
};

TEST_F(StoreAcrossALink, ADownloadLandsUnderItsProcessAndTheRestUnderUnattributed)
{
    constexpr std::uint64_t kBytes = 3'000'000;
    constexpr int kFast = 4;
    const auto listener = m_namespaces->listen();
    DownloadServer server(listener.get());
    const auto address = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));

    NetworkNamespaces::Inside client(m_namespaces->client());
    m_processTraffic = std::make_shared<SocketTrafficSource>();
    pass(0); // the sampler's baseline

    // One download over several passes, and a few that start and end between two passes. The slow
    // one reads nothing until a pass has listed its process: on a loaded machine it could otherwise
    // end while the test waits for the fast ones, unseen like them.
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    const FileDescriptor gateOut(gate[0]);
    const FileDescriptor gateIn(gate[1]);
    const pid_t slow = DownloadServer::download(address, { kBytes, 20'000 }, gateOut.get());
    const auto listed
        = [&] { return std::ranges::any_of(store().apps(), [slow](const auto& app) { return app.pid == slow; }); };
    const auto listedBy = std::chrono::steady_clock::now() + 30s;
    while (!listed() && std::chrono::steady_clock::now() < listedBy)
        livePass();
    EXPECT_TRUE(listed()) << "the downloading process had a row while it downloaded";

    std::vector<pid_t> fast;
    for (int i = 0; i < kFast; ++i)
        fast.push_back(DownloadServer::download(address, { kBytes, 0 }));
    for (const pid_t pid : fast)
        EXPECT_EQ(DownloadServer::wait(pid), 0);
    EXPECT_EQ(::write(gateIn.get(), "x", 1), 1);
    int status = 0;
    while (::waitpid(slow, &status, WNOHANG) == 0)
        livePass();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The last counters arrive with the sockets' destruction notices.
    const std::int64_t served = kBytes * (kFast + 1);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (allBucketBytes() < served && std::chrono::steady_clock::now() < deadline)
        livePass();

    std::int64_t slowBytes = 0;
    for (const auto& bucket : store().buckets())
        slowBytes += bucket.pid == slow ? bucket.download : 0;
    const std::int64_t unattributed = bucketBytes(ProcessTraffic::unattributed().id());
    std::printf("served %lld; buckets: downloading process %lld, unattributed %lld, all %lld\n",
        static_cast<long long>(served), static_cast<long long>(slowBytes), static_cast<long long>(unattributed),
        static_cast<long long>(allBucketBytes()));
    EXPECT_NEAR(static_cast<double>(slowBytes), static_cast<double>(kBytes), kBytes * 0.01);
    EXPECT_GT(unattributed, 0);
    EXPECT_NEAR(static_cast<double>(slowBytes + unattributed), static_cast<double>(served), served * 0.01);

    // The application cache holds exactly the buckets.
    store().save();
    EXPECT_EQ(file(BandwidthModel::kBucketsFile), nlohmann::json(store().buckets()));
}

} // namespace
