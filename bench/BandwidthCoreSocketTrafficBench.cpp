// One live per-process pass over this process holding 2,000 open loopback TCP sockets: the
// sock_diag dump, the /proc/<pid>/fd owner scan and the rate step, all without a child process.
// Three passes: owners all known, one connection opened since the last pass (its holder already
// holds sockets), and a first pass that reads every process.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "BandwidthCore/NetTopSampler.h"
#include "Platform/Linux/SockDiagReader.h"
#include "Platform/Linux/SocketOwnerMap.h"
#include "Platform/Linux/SocketTrafficSource.h"
#include "Platform/Linux/tests/LoopbackConnection.h"

using namespace tallyvane;

namespace {

// Two sockets per connection; the soft descriptor limit is raised as far as the hard one allows.
std::vector<std::unique_ptr<LoopbackConnection>> openSockets(std::size_t sockets)
{
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<std::unique_ptr<LoopbackConnection>> open;
    for (std::size_t i = 0; i < sockets / 2; ++i) {
        open.push_back(std::make_unique<LoopbackConnection>());
        open.back()->transfer(1'000);
    }
    return open;
}

} // namespace

static void SamplePerProcessTraffic(benchmark::State& state)
{
    const auto open = openSockets(std::size_t(state.range(0)));
    NetTopSampler sampler(std::make_shared<SocketTrafficSource>());
    sampler.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.sample());
    state.counters["sockets"] = double(open.size() * 2);
}
BENCHMARK(SamplePerProcessTraffic)->Arg(2'000)->Unit(benchmark::kMillisecond);

static void SampleAfterANewConnection(benchmark::State& state)
{
    const auto open = openSockets(std::size_t(state.range(0)));
    NetTopSampler sampler(std::make_shared<SocketTrafficSource>());
    sampler.sample();
    std::unique_ptr<LoopbackConnection> latest;
    for (auto _ : state) {
        state.PauseTiming();
        // Opened before the previous one closes, so its descriptors are this process's highest:
        // the last ones the search reads.
        auto next = std::make_unique<LoopbackConnection>();
        latest = std::move(next);
        state.ResumeTiming();
        benchmark::DoNotOptimize(sampler.sample());
    }
    state.counters["sockets"] = double(open.size() * 2 + 2);
}
BENCHMARK(SampleAfterANewConnection)->Arg(2'000)->Unit(benchmark::kMillisecond);

static void SampleWithAFullScan(benchmark::State& state)
{
    const auto open = openSockets(std::size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        NetTopSampler sampler(std::make_shared<SocketTrafficSource>());
        state.ResumeTiming();
        benchmark::DoNotOptimize(sampler.sample());
    }
    state.counters["sockets"] = double(open.size() * 2);
}
BENCHMARK(SampleWithAFullScan)->Arg(2'000)->Unit(benchmark::kMillisecond);

// The two halves of a pass on their own.
static void DumpTcpSockets(benchmark::State& state)
{
    const auto open = openSockets(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SockDiagReader::read());
}
BENCHMARK(DumpTcpSockets)->Arg(0)->Arg(2'000)->Unit(benchmark::kMillisecond);

static void MapSocketOwners(benchmark::State& state)
{
    const auto open = openSockets(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SocketOwnerMap::scan());
}
BENCHMARK(MapSocketOwners)->Arg(0)->Arg(2'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
