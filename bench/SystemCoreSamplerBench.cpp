#include <benchmark/benchmark.h>

#include "MeterCore/Clock.h"
#include "Platform/Linux/LinuxMachineSource.h"
#include "SystemCore/NativeSystemSampler.h"

using namespace tallyvane;

// One steady sampler pass on this machine: CPU ticks, memory, pressure, swap and load (storage,
// battery and Wi-Fi are not due: they were read by the first pass).
static void SamplerPass(benchmark::State& state)
{
    LinuxMachineSource source;
    ManualClock clock;
    NativeSystemSampler sampler(source, clock);
    sampler.sample(true, false);
    for (auto _ : state) {
        clock.advance(Seconds(1));
        benchmark::DoNotOptimize(sampler.sample(true, false));
    }
}
BENCHMARK(SamplerPass)->Unit(benchmark::kMicrosecond);

// The slow sources on their own, for comparison.
static void SlowSources(benchmark::State& state)
{
    LinuxMachineSource source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.homeVolume());
        benchmark::DoNotOptimize(source.powerSupplies());
        benchmark::DoNotOptimize(source.wifi());
    }
}
BENCHMARK(SlowSources)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
