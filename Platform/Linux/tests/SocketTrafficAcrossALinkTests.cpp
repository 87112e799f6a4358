// Per-app traffic over a real link between two network namespaces of the test's own: downloads
// from the server namespace to client processes, compared with what was served and with the
// kernel's own final counters. Runs as root; skips where namespaces cannot be made.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BandwidthCore/ProcessTrafficSampler.h"
#include "Platform/Linux/SockDiagDestroyListener.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Linux/tests/DownloadServer.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"
#include "Platform/Linux/tests/ScriptedDestroyFeed.h"

using namespace tallyvane;
using namespace std::chrono_literals;

namespace {

// Adds up what the sampler says each row moved, as the per-app accounting does: every row it
// returns counts, the sampler's first pass being the one baseline.
class Accounting {
public:
    explicit Accounting(std::shared_ptr<SocketTrafficSource> source)
        : m_sampler(std::move(source), m_clock)
    {
    }
    void pass()
    {
        m_clock.advance(Seconds(1));
        for (const auto& row : m_sampler.sample()) {
            m_received[row.id()] += row.receivedInInterval;
            m_sent[row.id()] += row.sentInInterval;
            m_receivedByPid[row.pid] += row.receivedInInterval;
        }
    }
    std::uint64_t credited(const std::string& id) const { return find(m_received, id); }
    std::uint64_t creditedToPid(std::int64_t pid) const
    {
        const auto it = m_receivedByPid.find(pid);
        return it == m_receivedByPid.end() ? 0 : it->second;
    }
    std::uint64_t creditedSent(const std::string& id) const { return find(m_sent, id); }
    std::uint64_t total() const { return sum(m_received); }
    std::uint64_t totalSent() const { return sum(m_sent); }

private:
    static std::uint64_t find(const std::map<std::string, std::uint64_t>& bytes, const std::string& id)
    {
        const auto it = bytes.find(id);
        return it == bytes.end() ? 0 : it->second;
    }
    static std::uint64_t sum(const std::map<std::string, std::uint64_t>& bytes)
    {
        std::uint64_t total = 0;
        for (const auto& [id, count] : bytes)
            total += count;
        return total;
    }
    ManualClock m_clock;
    ProcessTrafficSampler m_sampler;
    std::map<std::string, std::uint64_t> m_received;
    std::map<std::string, std::uint64_t> m_sent;
    std::map<std::int64_t, std::uint64_t> m_receivedByPid;
};

// The measuring side in the client namespace, from the calling thread on: the kernel's final
// counters to compare with and the per-app accounting, its baseline laid.
struct ClientSide {
    explicit ClientSide(const NetworkNamespaces& namespaces)
        : inside(namespaces.client())
    {
        accounting.pass();
    }
    NetworkNamespaces::Inside inside;
    SockDiagDestroyListener kernel;
    std::shared_ptr<SocketTrafficSource> source = std::make_shared<SocketTrafficSource>();
    Accounting accounting { source };
};

// Takes uploads on a listening socket it is given and reads them slowly (64 KiB per 10 ms) through a
// small receive buffer, so a client that writes a lot and closes leaves its data unsent.
class SlowSink {
public:
    explicit SlowSink(int listener)
        : m_listener(listener)
        , m_thread([this] { run(); })
    {
    }
    ~SlowSink()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
    }
    SlowSink(const SlowSink&) = delete;
    SlowSink& operator=(const SlowSink&) = delete;
    std::uint64_t received() const { return m_received; }
    // Everything up to the sender's end of stream: the sink reads on behind the kernel's counters.
    std::uint64_t receivedToTheEnd()
    {
        m_thread.join();
        return m_received;
    }

private:
    void run()
    {
        const FileDescriptor connection(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.get() < 0)
            return;
        std::vector<char> buffer(64 * 1024);
        ssize_t got = 0;
        while ((got = ::recv(connection.get(), buffer.data(), buffer.size(), 0)) > 0 || (got < 0 && errno == EINTR)) {
            m_received += got > 0 ? std::uint64_t(got) : 0;
            std::this_thread::sleep_for(10ms);
        }
    }
    int m_listener;
    std::atomic<std::uint64_t> m_received = 0;
    std::thread m_thread;
};

// A client process that connects to `server` from the calling thread's network namespace, queues
// `bytes` in its (large) send buffer, waits until the pipe `go` is closed, closes the socket and
// exits at once, leaving the kernel to send the rest. System calls only between fork and exit.
pid_t uploadAndLeave(const sockaddr_in& server, std::uint64_t bytes, const std::array<int, 2>& go)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::close(go[1]);
    static std::array<char, 64 * 1024> chunk;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int buffer = 32 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof(buffer));
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0)
        ::_exit(2);
    for (std::uint64_t sent = 0; sent < bytes;) {
        const ssize_t n = ::send(fd, chunk.data(), std::min<std::uint64_t>(chunk.size(), bytes - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(3);
        sent += std::uint64_t(n);
    }
    char byte = 0;
    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) { }
    ::close(fd);
    ::_exit(0);
}

// Passes until one has seen `pid` holding its socket with bytes on their way; the id of its row, or
// empty after five seconds.
std::string rowOnceMoving(Accounting& accounting, SocketTrafficSource& source, pid_t pid)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::this_thread::sleep_for(10ms);
        accounting.pass();
        for (const auto& process : source.read({})) {
            if (process.pid == pid && process.received + process.sent > 0)
                return process.id();
        }
    }
    return {};
}

// Downloads `bytes` over `fd`, this process's own socket, and reads to the server's end; how many
// bytes came, or 0 when the connection failed.
std::uint64_t downloadToTheEnd(int fd, const sockaddr_in& server, std::uint64_t bytes)
{
    const DownloadServer::Request request { bytes, 0 };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0
        || ::send(fd, &request, sizeof(request), MSG_NOSIGNAL) != ssize_t(sizeof(request)))
        return 0;
    std::array<char, 64 * 1024> buffer {};
    std::uint64_t got = 0;
    for (ssize_t n = 0; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0 || (n < 0 && errno == EINTR);)
        got += n > 0 ? std::uint64_t(n) : 0;
    return got;
}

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
    Accounting accounting(source);
    const auto pass = [&] { accounting.pass(); };
    pass();

    // The slow one lasts about five passes, and a second at least, so that a loaded machine
    // starts it before a pass sees it. The passes go on until one has seen it holding its socket
    // with bytes on their way; the fast ones follow, and it may end before them.
    const std::uint64_t chunks = (bytes + 65'535) / 65'536;
    const auto lasting = std::max<std::chrono::duration<double>>(interval * 5, 1s);
    const auto pause = std::chrono::duration_cast<std::chrono::microseconds>(lasting) / chunks;
    const pid_t slow = DownloadServer::download(address, { bytes, std::uint64_t(pause.count()) });
    std::atomic<int> slowStatus = -2; // -2 while it runs
    std::thread waiter([&] { slowStatus = DownloadServer::wait(slow); });
    while (accounting.creditedToPid(slow) == 0 && slowStatus == -2) {
        std::this_thread::sleep_for(interval);
        pass();
    }
    EXPECT_GT(accounting.creditedToPid(slow), 0u) << "a pass saw the slow download's process holding its socket";

    std::vector<pid_t> fast;
    for (int i = 0; i < kFast; ++i)
        fast.push_back(DownloadServer::download(address, { bytes, 0 }));
    for (const pid_t pid : fast)
        EXPECT_EQ(DownloadServer::wait(pid), 0);
    pass();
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
    const std::uint64_t slowBytes = accounting.creditedToPid(slow);
    std::printf("served %llu bytes; credited: slow process %llu, unattributed %llu, total %llu; kernel %llu\n",
        static_cast<unsigned long long>(served), static_cast<unsigned long long>(slowBytes),
        static_cast<unsigned long long>(unattributed), static_cast<unsigned long long>(accounting.total()),
        static_cast<unsigned long long>(finalCounters));
    EXPECT_EQ(finalCounters, counted);
    EXPECT_EQ(accounting.total(), finalCounters) << "every byte once";
    EXPECT_EQ(slowBytes, bytes + kFin) << "to its process, the last bytes included";
    EXPECT_EQ(unattributed, kFast * (bytes + kFin)) << "connections that lived and died between two passes";
}

// A live process that one pass saw downloading from the server, over a connection it has closed
// since, and processes that downloaded from the same server and ended between two passes: nothing
// tells whose those unseen connections were, so none of their bytes may go to the live one.
TEST_F(AcrossALink, ConnectionsNoPassSawAreNotCreditedToALiveProcessOfTheSameServer)
{
    constexpr std::uint64_t kOwn = 100'000;
    constexpr std::uint64_t kBytes = 1'000'000;
    constexpr std::uint64_t kFin = 1;
    constexpr int kEnded = 10;
    const auto listener = namespaces->listen();
    DownloadServer server(listener.get());
    const auto address = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));
    ClientSide client(*namespaces);
    ASSERT_TRUE(client.kernel.listening());
    auto& accounting = client.accounting;

    // This process downloads over a connection of its own, read to the server's end, and one
    // pass sees it holding the socket.
    FileDescriptor own(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(downloadToTheEnd(own.get(), address, kOwn), kOwn);
    const std::int64_t self = ::getpid();
    accounting.pass();
    ASSERT_EQ(accounting.creditedToPid(self), kOwn + kFin) << "the pass saw this process holding its socket";
    own.reset();

    std::vector<pid_t> ended;
    for (int i = 0; i < kEnded; ++i)
        ended.push_back(DownloadServer::download(address, { kBytes, 0 }));
    for (const pid_t pid : ended)
        EXPECT_EQ(DownloadServer::wait(pid), 0);

    const std::uint64_t counted = kOwn + kFin + kEnded * (kBytes + kFin);
    std::uint64_t finalCounters = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& socket : client.kernel.drain().sockets)
            finalCounters += socket.bytesReceived;
        accounting.pass();
        if (finalCounters >= counted && accounting.total() >= counted)
            break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(finalCounters, counted);
    EXPECT_EQ(accounting.total(), finalCounters) << "every byte once";
    EXPECT_EQ(accounting.creditedToPid(self), kOwn + kFin) << "its own bytes and no others";
    EXPECT_EQ(accounting.credited(ProcessTraffic::unattributed().id()), kEnded * (kBytes + kFin))
        << "the ended processes' bytes are nobody's";
}

TEST_F(AcrossALink, AnEmptySocketTableIsAValidSample)
{
    NetworkNamespaces::Inside client(namespaces->client());
    auto source = std::make_shared<SocketTrafficSource>();
    EXPECT_EQ(source->read({}), std::vector { ProcessTraffic::unattributed() });

    ManualClock clock;
    ProcessTrafficSampler sampler(source, clock);
    EXPECT_TRUE(sampler.sample().empty()) << "a baseline";
    clock.advance(Seconds(3));
    const auto rows = sampler.sample();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].isUnattributed());
    EXPECT_EQ(rows[0].download, 0);
}

// A process that writes a lot, closes and exits leaves its socket to the kernel (FIN-WAIT, no
// owner) until the peer has taken every byte. What the socket sends meanwhile is still the
// process's, and the socket's destruction must not count its whole lifetime again.
TEST_F(AcrossALink, AnOrphanedSocketIsCountedOnceForItsProcess)
{
    constexpr std::uint64_t kBytes = 8'000'000;
    const auto listener = namespaces->listen();
    const int small = 64 * 1024;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUFFORCE, &small, sizeof(small));
    SlowSink sink(listener.get());
    const auto address = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));
    ClientSide client(*namespaces);
    ASSERT_TRUE(client.kernel.listening());
    auto& accounting = client.accounting;

    std::array<int, 2> go {};
    ASSERT_EQ(::pipe2(go.data(), O_CLOEXEC), 0);
    const FileDescriptor goRead(go[0]);
    FileDescriptor goWrite(go[1]);
    const pid_t uploader = uploadAndLeave(address, kBytes, go);
    const std::string row = rowOnceMoving(accounting, *client.source, uploader);
    ASSERT_FALSE(row.empty()) << "the uploader's socket was seen held";
    goWrite.reset(); // the uploader closes and exits
    EXPECT_EQ(DownloadServer::wait(uploader), 0);
    EXPECT_LT(sink.received(), kBytes) << "the kernel still has data to send for a socket nobody holds";

    std::uint64_t finalCounters = 0;
    bool destroyed = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && !destroyed) {
        std::this_thread::sleep_for(100ms);
        for (const auto& socket : client.kernel.drain().sockets) {
            finalCounters += socket.bytesAcked;
            destroyed = true;
        }
        accounting.pass();
    }
    accounting.pass(); // the destruction the source drained last
    ASSERT_TRUE(destroyed);
    std::printf("uploaded %llu bytes; credited: uploader %llu, all %llu; kernel %llu\n",
        static_cast<unsigned long long>(kBytes), static_cast<unsigned long long>(accounting.creditedSent(row)),
        static_cast<unsigned long long>(accounting.totalSent()), static_cast<unsigned long long>(finalCounters));
    EXPECT_EQ(sink.receivedToTheEnd(), kBytes);
    EXPECT_EQ(accounting.totalSent(), finalCounters) << "every byte once";
    EXPECT_EQ(accounting.creditedSent(row), finalCounters) << "all of it to the process that wrote it";
}

// While no connection opens, a pass asks the kernel for the sockets it knows one by one instead of
// walking its whole connection table, and counts every byte all the same; a new connection is
// listed by the next pass.
TEST_F(AcrossALink, PassesWithoutANewConnectionCountEveryByteWithoutListing)
{
    constexpr std::uint64_t kBytes = 2'000'000;
    constexpr std::uint64_t kFin = 1;
    const auto listener = namespaces->listen();
    DownloadServer server(listener.get());
    const auto address = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));

    NetworkNamespaces::Inside client(namespaces->client());
    auto source = std::make_shared<SocketTrafficSource>();
    Accounting accounting(source);
    accounting.pass();
    accounting.pass();
    const std::size_t quiet = source->listings();

    // About a second, in 31 chunks.
    const pid_t slow = DownloadServer::download(address, { kBytes, 30'000 });
    const std::string row = rowOnceMoving(accounting, *source, slow);
    ASSERT_FALSE(row.empty()) << "the download's socket was seen held";
    accounting.pass();
    // By the pass that saw the connection open and the one after it, which makes sure of an
    // accepted one that the counters announced a moment before it entered the table.
    EXPECT_EQ(source->listings(), quiet + 2) << "listed when the connection opened";

    const std::size_t listed = source->listings();
    std::atomic<int> status = -2; // -2 while it runs
    std::thread waiter([&] { status = DownloadServer::wait(slow); });
    int passes = 0;
    while (status == -2) {
        std::this_thread::sleep_for(100ms);
        accounting.pass();
        ++passes;
    }
    waiter.join();
    EXPECT_EQ(status, 0);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (accounting.credited(row) < kBytes + kFin && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        accounting.pass();
    }
    EXPECT_GE(passes, 3);
    EXPECT_EQ(source->listings(), listed) << "no connection opened meanwhile, nor closed unseen";
    EXPECT_EQ(accounting.credited(row), kBytes + kFin) << "every byte to its process, the last ones included";
    EXPECT_EQ(accounting.total(), kBytes + kFin);

    const pid_t next = DownloadServer::download(address, { 1'000, 0 });
    EXPECT_EQ(DownloadServer::wait(next), 0);
    accounting.pass();
    EXPECT_EQ(source->listings(), listed + 1) << "a connection that opened and closed since the last pass";
    accounting.pass();
    accounting.pass();
    EXPECT_EQ(source->listings(), listed + 2);
}

// A socket destroyed after a pass's drain is missing from that pass's sockets, and its notice comes
// with the next drain. It was listed before, so no socket opened unseen and no listing is owed.
TEST_F(AcrossALink, ASocketDestroyedJustAfterADrainCallsForNoListing)
{
    constexpr std::uint64_t kBytes = 100'000;
    constexpr std::uint64_t kFin = 1;
    const auto listener = namespaces->listen();
    DownloadServer server(listener.get());
    const auto address = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));
    NetworkNamespaces::Inside client(namespaces->client());
    SockDiagDestroyListener kernel;
    ASSERT_TRUE(kernel.listening());
    auto feed = std::make_unique<ScriptedDestroyFeed>();
    auto* script = feed.get();
    auto source = std::make_shared<SocketTrafficSource>(std::move(feed));
    Accounting accounting(source);
    accounting.pass();

    FileDescriptor own(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(downloadToTheEnd(own.get(), address, kBytes), kBytes);
    accounting.pass(); // listed: a connection opened
    accounting.pass(); // listed once more, for one accepted a moment late
    const std::size_t listed = source->listings();
    accounting.pass();
    ASSERT_EQ(source->listings(), listed) << "the known socket asked for alone";

    own.reset();
    std::vector<TcpSocketCounters> destroyed;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (destroyed.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& socket : kernel.drain().sockets) {
            if (!socket.loopback)
                destroyed.push_back(socket);
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(destroyed.size(), 1u) << "the kernel destroyed the closed socket";
    accounting.pass(); // its notice not drained yet: the socket is just missing
    script->next.sockets = destroyed;
    accounting.pass();
    EXPECT_EQ(source->listings(), listed);
    EXPECT_EQ(accounting.creditedToPid(::getpid()), kBytes + kFin)
        << "every byte to its process, the last ones included";
}
