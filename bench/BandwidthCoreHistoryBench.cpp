// The traffic history is written as one document of up to 60,000 samples, as the program saves it.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "BandwidthCore/TrafficHistory.h"
#include "BandwidthCore/TrafficHistoryText.h"
#include "MeterCore/AppFiles.h"
#include "MeterCore/StoredFile.h"
#include "MeterCore/tests/support/TemporaryFolder.h"

using namespace tallyvane;

namespace {

TrafficHistory fullHistory()
{
    const Date start = dateFromUnixSeconds(1'700'000'000.0);
    TrafficHistory history(start);
    for (std::size_t i = 0; i < TrafficHistory::kMaxSamples; ++i) {
        const double bytes = double(1'000 + i % 977);
        history.append({ start + Seconds(double(i)), bytes / 1.0, bytes / 3.0, bytes, bytes / 3.0 });
    }
    return history;
}

} // namespace

static void EncodeAndWriteFullHistory(benchmark::State& state)
{
    const auto history = fullHistory();
    const auto folder = makeTemporaryFolder("tallyvane-bench-");
    const auto file = folder / "traffic.json";
    // traffic.json's limit.
    for (auto _ : state)
        StoredFile::save(file, 12'000'000, [&] { return encodedTrafficHistory(history); });
    state.counters["bytes"] = double(std::filesystem::file_size(file));
    std::filesystem::remove_all(folder);
}
BENCHMARK(EncodeAndWriteFullHistory)->Unit(benchmark::kMillisecond);

// Appending to a full history: pruning one sample off the front each time.
static void AppendToFullHistory(benchmark::State& state)
{
    auto history = fullHistory();
    Date next = history.samples().back().time;
    for (auto _ : state) {
        next += Seconds(1);
        history.append({ next, 1, 1, 1, 1 });
    }
}
BENCHMARK(AppendToFullHistory);

BENCHMARK_MAIN();
