// Reading and parsing /proc/net/dev happens once per traffic pass (every 1 to 3 s).
#include <benchmark/benchmark.h>

#include "Platform/Linux/InterfaceCounterReader.h"
#include "Platform/Linux/ProcNetDev.h"

using namespace tallyvane;

static void ReadAndParseProcNetDev(benchmark::State& state)
{
    const InterfaceCounterReader reader;
    for (auto _ : state) {
        const auto table = reader.readTable();
        benchmark::DoNotOptimize(ProcNetDev::parse(table.value_or("")));
    }
}
BENCHMARK(ReadAndParseProcNetDev);

// The whole interface read, with each interface's sysfs flags and device check.
static void ReadInterfaceCounters(benchmark::State& state)
{
    const InterfaceCounterReader reader;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read());
}
BENCHMARK(ReadInterfaceCounters);

BENCHMARK_MAIN();
