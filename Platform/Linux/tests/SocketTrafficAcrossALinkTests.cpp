// Per-app traffic over a real link between two network namespaces of the test's own: downloads
// from the server namespace to client processes, compared with what was served and with the
// kernel's own final counters. Runs as root; skips where namespaces cannot be made.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "BandwidthCore/NetTopSampler.h"
#include "Platform/Linux/SockDiagDestroyListener.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Linux/tests/DownloadServer.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

// Sums the growth of each row's counters between two readings, as the per-app accounting does: a
// row seen for the first time only lays its baseline.
class Accounting {
public:
    void add(const std::vector<ProcessTraffic>& rows)
    {
        std::map<std::string, std::uint64_t> now;
        for (const auto& row : rows) {
            const auto id = row.id();
            if (const auto before = m_previous.find(id); before != m_previous.end() && row.received >= before->second)
                m_credited[id] += row.received - before->second;
            now.try_emplace(id, row.received);
        }
        m_previous = std::move(now);
    }
    std::uint64_t credited(const std::string& id) const
    {
        const auto it = m_credited.find(id);
        return it == m_credited.end() ? 0 : it->second;
    }
    std::uint64_t total() const
    {
        std::uint64_t sum = 0;
        for (const auto& [id, bytes] : m_credited)
            sum += bytes;
        return sum;
    }

private:
    std::map<std::string, std::uint64_t> m_previous;
    std::map<std::string, std::uint64_t> m_credited;
};

double setting(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text ? std::strtod(text, nullptr) : fallback;
}

class AcrossALink : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        namespaces = NetworkNamespaces::create(whyNot);
        if (!namespaces)
            GTEST_SKIP() << whyNot;
    }
    std::unique_ptr<NetworkNamespaces> namespaces;
};

} // namespace

// One slow download spanning several passes and ten fast ones that open and close between two
// passes. The figures can be scaled up (TALLYVANE_LINK_INTERVAL seconds between passes,
// TALLYVANE_LINK_MEGABYTES per download) to measure at the application's own pace.
TEST_F(AcrossALink, EveryByteServedIsCreditedOnce)
{
    const auto interval = std::chrono::duration<double>(setting("TALLYVANE_LINK_INTERVAL", 0.1));
    const auto bytes = std::uint64_t(setting("TALLYVANE_LINK_MEGABYTES", 2) * 1'000'000);
    constexpr int kFast = 10;
    const auto listener = namespaces->listen();
    DownloadServer server(listener.get());
    const auto address = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));

    NetworkNamespaces::Inside client(namespaces->client());
    SockDiagDestroyListener kernel; // the kernel's own final counters, to compare with
    ASSERT_TRUE(kernel.listening());
    auto source = std::make_shared<SocketTrafficSource>();
    ASSERT_FALSE(source->notice());
    Accounting accounting;
    const auto pass = [&] { accounting.add(source->read({})); };
    pass();

    // The slow one lasts about five passes.
    const std::uint64_t chunks = (bytes + 65'535) / 65'536;
    const auto pause = std::chrono::duration_cast<std::chrono::microseconds>(interval * 5) / chunks;
    const pid_t slow = DownloadServer::download(address, { bytes, std::uint64_t(pause.count()) });
    std::this_thread::sleep_for(interval);
    pass();

    std::vector<pid_t> fast;
    for (int i = 0; i < kFast; ++i)
        fast.push_back(DownloadServer::download(address, { bytes, 0 }));
    for (const pid_t pid : fast)
        EXPECT_EQ(DownloadServer::wait(pid), 0);
    const auto slowRow = [&] {
        const auto rows = source->read({});
        accounting.add(rows);
        for (const auto& row : rows) {
            if (row.pid == slow)
                return row.id();
        }
        return std::string();
    }();
    ASSERT_FALSE(slowRow.empty()) << "the slow download's process holds a socket";
    std::atomic<int> slowStatus = -2; // -2 while it runs
    std::thread waiter([&] { slowStatus = DownloadServer::wait(slow); });
    while (slowStatus == -2) {
        std::this_thread::sleep_for(interval);
        pass();
    }
    waiter.join();
    EXPECT_EQ(slowStatus, 0);

    // Destructions reach the listeners a moment after the sockets close. The kernel counts the
    // peer's FIN as one received byte.
    constexpr std::uint64_t kFin = 1;
    const std::uint64_t served = bytes * (kFast + 1);
    const std::uint64_t counted = served + kFin * (kFast + 1);
    std::uint64_t finalCounters = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& socket : kernel.drain().sockets)
            finalCounters += socket.bytesReceived;
        pass();
        if (finalCounters >= counted && accounting.total() >= counted)
            break;
        std::this_thread::sleep_for(20ms);
    }
    const std::uint64_t unattributed = accounting.credited(ProcessTraffic::unattributed().id());
    const std::uint64_t slowBytes = accounting.credited(slowRow);
    std::printf("served %llu bytes; credited: slow process %llu, unattributed %llu, total %llu; kernel %llu\n",
        static_cast<unsigned long long>(served), static_cast<unsigned long long>(slowBytes),
        static_cast<unsigned long long>(unattributed), static_cast<unsigned long long>(accounting.total()),
        static_cast<unsigned long long>(finalCounters));
    EXPECT_EQ(finalCounters, counted);
    EXPECT_EQ(accounting.total(), finalCounters) << "every byte once";
    EXPECT_EQ(slowBytes, bytes + kFin) << "to its process, the last bytes included";
    EXPECT_EQ(unattributed, kFast * (bytes + kFin)) << "connections that lived and died between two passes";
}

TEST_F(AcrossALink, AnEmptySocketTableIsAValidSample)
{
    NetworkNamespaces::Inside client(namespaces->client());
    auto source = std::make_shared<SocketTrafficSource>();
    EXPECT_EQ(source->read({}), std::vector { ProcessTraffic::unattributed() });

    ManualClock clock;
    NetTopSampler sampler(source, clock);
    EXPECT_TRUE(sampler.sample().empty()) << "a baseline";
    clock.advance(Seconds(3));
    const auto rows = sampler.sample();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].isUnattributed());
    EXPECT_EQ(rows[0].download, 0);
}
