/*
 * Times ProcessAttribution::snapshot on a synthetic pass of 2,000 process readings. The readings
 * and the earlier CPU figures are built once, before the timed loop. The first benchmark also
 * times the child CPU percentages, whose result feeds the snapshot; the second leaves those and
 * the estimates empty and passes per-unit CPU instead.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "MeterCore/ProcessAttribution.h"

using namespace tallyvane;

namespace {

// A fixed instant, so start times and intervals are the same on each run.
constexpr double now = 1'740'823'200;

// 200 applications, each a chain of 10 processes: the root runs in the application's systemd
// scope, its descendants in a plain session scope, so every reading walks its whole chain.
std::vector<ProcessReading> readings()
{
    std::vector<ProcessReading> result;
    std::int32_t pid = 1000;
    for (int chain = 0; chain < 200; ++chain) {
        std::int32_t parent = 1;
        // The pid runs on across chains, from 1000 to 2999, so no two readings share one.
        for (int depth = 0; depth < 10; ++depth, ++pid) {
            ProcessReading reading;
            reading.pid = pid;
            reading.ppid = parent;
            // Depths 0, 3, 6 and 9 are named "node", so names repeat within a chain and between
            // chains; the labels still tell those depths apart.
            reading.name = depth % 3 == 0 ? "node" : fmt::format("worker{}", depth);
            reading.path = fmt::format("/opt/app{}/bin/{}", chain, reading.name);
            reading.label = depth % 3 == 0 ? fmt::format("server{}.js", depth) : reading.name;
            reading.start = dateFromUnixSeconds(now - 3600);
            reading.cpuNanos = std::uint64_t(pid) * 1'000'000;
            reading.resident = std::uint64_t(pid) * 4096;
            reading.childNanos = std::uint64_t(depth) * 1'000'000;
            reading.cgroup = depth == 0
                ? fmt::format(
                    "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.App{}-{}.scope",
                    chain, pid)
                : "/user.slice/user-1000.slice/session-2.scope";
            if (const auto unit = ProcessAttribution::applicationUnit(*reading.cgroup))
                reading.unit = std::string(*unit); // as the process reader finds it
            result.push_back(std::move(reading));
            // Links the next reading to this one; the loop header raises pid only afterwards.
            parent = pid;
        }
    }
    return result;
}

void BM_ProcessAttributionSnapshot(benchmark::State& state)
{
    const auto pass = readings();
    ProcessAttribution::NanosByIdentity previousCPU;
    ProcessAttribution::NanosByIdentity previousChild;
    ProcessAttribution::NanosByIdentity estimates;
    for (const auto& reading : pass) {
        // Half the present counter leaves a positive difference for each process: pid 1000 goes
        // from 500 ms to 1,000 ms. The dereference relies on readings() filling in cpuNanos for
        // each entry.
        previousCPU[reading.key()] = *reading.cpuNanos / 2;
        previousChild[reading.key()] = 0;
        // One byte above the resident size, so the estimate never equals it: pid 1000 has
        // 4,096,000 and 4,096,001.
        estimates[reading.key()] = *reading.resident + 1;
    }
    for (auto _ : state) {
        const auto childCPU = ProcessAttribution::cpuPercents(pass, previousChild, 8, {}, dateFromUnixSeconds(now), 10);
        auto snapshot = ProcessAttribution::snapshot(
            pass, previousCPU, estimates, std::nullopt, 400.0, dateFromUnixSeconds(now), childCPU, 10);
        benchmark::DoNotOptimize(snapshot);
        state.counters["apps"] = double(snapshot.apps.size());
    }
}
BENCHMARK(BM_ProcessAttributionSnapshot)->Unit(benchmark::kMillisecond);

// The same pass with the CPU of every application's unit read twice, so that each process's unit
// is looked at by the grouping steps that count units.
void BM_ProcessAttributionSnapshotWithUnits(benchmark::State& state)
{
    const auto pass = readings();
    ProcessAttribution::NanosByIdentity previousCPU;
    ProcessAttribution::PercentByUnit units;
    for (const auto& reading : pass) {
        previousCPU[reading.key()] = *reading.cpuNanos / 2;
        // emplace keeps the first entry for a unit, so a unit met again would not be added twice.
        if (const auto unit = ProcessAttribution::applicationUnit(*reading.cgroup))
            units.emplace(std::string(*unit), 1.0);
    }
    for (auto _ : state) {
        auto snapshot = ProcessAttribution::snapshot(
            pass, previousCPU, {}, std::nullopt, 400.0, dateFromUnixSeconds(now), {}, 10, units);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_ProcessAttributionSnapshotWithUnits)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
