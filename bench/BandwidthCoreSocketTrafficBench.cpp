// One live per-process pass over this process holding 2,000 open TCP sockets across a real link
// (a veth pair between two network namespaces of the benchmark's own, the server a child process
// in the other one; loopback connections are left out of per-app traffic): the destroyed-socket
// drain, the sock_diag dump, the /proc/<pid>/fd owner search and the rate step. Needs root.
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <csignal>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "BandwidthCore/ProcessTrafficSampler.h"
#include "Platform/Linux/SockDiagReader.h"
#include "Platform/Linux/SocketOwnerMap.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Linux/tests/NetworkNamespaces.h"

using namespace tallyvane;

namespace {

// The server of the connections, a process of its own in the server namespace: it sends 1,000
// bytes on each connection it accepts and closes the connection when the client says so.
pid_t serveInChild(int listener)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event { EPOLLIN, { .fd = listener } };
    ::epoll_ctl(poller, EPOLL_CTL_ADD, listener, &event);
    static char bytes[1'000];
    while (true) {
        epoll_event ready[64];
        const int count = ::epoll_wait(poller, ready, 64, -1);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == listener) {
                const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted < 0)
                    continue;
                ::send(accepted, bytes, sizeof(bytes), MSG_NOSIGNAL);
                epoll_event connection { EPOLLIN, { .fd = accepted } };
                ::epoll_ctl(poller, EPOLL_CTL_ADD, accepted, &connection);
            } else {
                ::close(fd); // the client's word to close, or its end
            }
        }
    }
}

// A connection from the client namespace to the server process.
class Connection {
public:
    explicit Connection(const sockaddr_in& server)
        : m_client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        char bytes[1'000] = {};
        if (m_client.get() < 0
            || ::connect(m_client.get(), reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0
            || ::recv(m_client.get(), bytes, sizeof(bytes), MSG_WAITALL) != ssize_t(sizeof(bytes)))
            throw std::runtime_error("connect failed");
    }
    // The server closes first, so the client's socket is destroyed at once, without TIME_WAIT.
    ~Connection()
    {
        char byte = 0;
        ::send(m_client.get(), &byte, 1, MSG_NOSIGNAL);
        while (::recv(m_client.get(), &byte, 1, 0) > 0) { }
    }

private:
    FileDescriptor m_client;
};

struct Link {
    Link()
    {
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::string whyNot;
        namespaces = NetworkNamespaces::create(whyNot);
        if (!namespaces)
            throw std::runtime_error(whyNot);
        const auto listener = namespaces->listen();
        server = NetworkNamespaces::serverAddress(NetworkNamespaces::portOf(listener.get()));
        serverProcess = serveInChild(listener.get());
        inside = std::make_unique<NetworkNamespaces::Inside>(namespaces->client());
    }
    ~Link()
    {
        connections.clear();
        ::kill(serverProcess, SIGKILL);
        ::waitpid(serverProcess, nullptr, 0);
    }
    void open(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            connections.push_back(std::make_unique<Connection>(server));
    }
    void closeOldest(std::size_t count)
    {
        for (std::size_t i = 0; i < count && !connections.empty(); ++i)
            connections.pop_front();
    }

    std::unique_ptr<NetworkNamespaces> namespaces;
    sockaddr_in server {};
    pid_t serverProcess = -1;
    std::unique_ptr<NetworkNamespaces::Inside> inside;
    std::deque<std::unique_ptr<Connection>> connections;
};

// Runs `body` with the link or reports why it cannot.
template <class Body> void withLink(benchmark::State& state, Body&& body)
{
    try {
        Link link;
        body(link);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        for (auto _ : state) { }
    }
}

constexpr std::size_t kOpenSockets = 2'000;
constexpr double kIntervalSeconds = 3; // the application's default

} // namespace

// Between two passes 3 s apart, state.range(0) sockets per second close and as many open.
static void SamplePerProcessTraffic(benchmark::State& state)
{
    withLink(state, [&](Link& link) {
        link.open(kOpenSockets);
        const auto churn = std::size_t(double(state.range(0)) * kIntervalSeconds);
        ProcessTrafficSampler sampler(std::make_shared<SocketTrafficSource>());
        sampler.sample();
        for (auto _ : state) {
            state.PauseTiming();
            link.closeOldest(churn);
            link.open(churn);
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the destructions arrive
            state.ResumeTiming();
            benchmark::DoNotOptimize(sampler.sample());
        }
        state.counters["open"] = double(link.connections.size());
        state.counters["closedPerPass"] = double(churn);
    });
}
BENCHMARK(SamplePerProcessTraffic)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

static void SampleWithAFullScan(benchmark::State& state)
{
    withLink(state, [&](Link& link) {
        link.open(kOpenSockets);
        for (auto _ : state) {
            state.PauseTiming();
            ProcessTrafficSampler sampler(std::make_shared<SocketTrafficSource>());
            state.ResumeTiming();
            benchmark::DoNotOptimize(sampler.sample());
        }
    });
}
BENCHMARK(SampleWithAFullScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of a pass on their own.
static void DumpTcpSockets(benchmark::State& state)
{
    withLink(state, [&](Link& link) {
        link.open(std::size_t(state.range(0)));
        for (auto _ : state)
            benchmark::DoNotOptimize(SockDiagReader::read());
    });
}
BENCHMARK(DumpTcpSockets)->Arg(0)->Arg(2'000)->Unit(benchmark::kMillisecond);

static void MapSocketOwners(benchmark::State& state)
{
    withLink(state, [&](Link& link) {
        link.open(std::size_t(state.range(0)));
        for (auto _ : state)
            benchmark::DoNotOptimize(SocketOwnerMap::scan());
    });
}
BENCHMARK(MapSocketOwners)->Arg(0)->Arg(2'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
