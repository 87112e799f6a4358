// The system measurements CSV of about 100,000 lines: the rows and the whole text built in memory
// (the page export's work before the save panel), and the same followed by the atomic write.
// Peak heap is counted by this program's own operator new, so the figure is the export's alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "MeterCore/AppFiles.h"
#include "MeterCore/GaugeArchive.h"
#include "Tallyvane/System/Analysis/SystemMeasurements.h"

namespace {

// Bytes currently handed out through the operators below, headers excluded; g_peak holds the
// highest total since it was last reset. Both are atomic because allocations may come from more
// than one thread.
std::atomic<std::size_t> g_live { 0 };
std::atomic<std::size_t> g_peak { 0 };

// Room in front of each block for its size. Sixteen bytes rather than eight keeps the returned
// pointer on the 16-byte alignment malloc gives on common 64-bit platforms.
constexpr std::size_t kHeader = 16;

void* counted(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    // fetch_add returns the total before this block, so size is added again to get the total that
    // includes it.
    const std::size_t live = g_live.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once live is stored or another thread has
    // recorded a total at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) { }
    return block + kHeader;
}

void release(void* pointer) noexcept
{
    // Deleting null is legal and has no header to step back to.
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    g_live.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

// The array and sized forms must share this header layout, since release reads the size just in
// front of whatever pointer it gets.
void* operator new(std::size_t size)
{
    return counted(size);
}
void* operator new[](std::size_t size)
{
    return counted(size);
}
void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

namespace {

using namespace tallyvane;

// 3,850 buckets (minute buckets for a day, hourly ones before) of the 26 keys a laptop with Wi-Fi
// records: 100,101 lines with the header.
std::vector<GaugeBucket> archive()
{
    static const char* const kKeys[] = { "battery.charge", "battery.charging", "battery.external", "battery.minutes",
        "battery.present", "cpu.system", "cpu.total", "cpu.user", "load.0", "load.1", "load.2", "memory.active",
        "memory.compressed", "memory.free", "memory.inactive", "memory.physical", "memory.pressureLevel", "memory.swap",
        "memory.wired", "storage.important", "storage.raw", "storage.total", "wifi.channel", "wifi.noise", "wifi.rate",
        "wifi.rssi" };
    std::vector<GaugeBucket> buckets;
    const double start = 1'733'900'000;
    for (int index = 0; index < 3850; ++index) {
        const bool hourly = index < 2410;
        // Minute buckets begin where the last hourly one ends: index 2410 starts 3600 × 2410
        // seconds after start, and the remaining 1440 cover one day.
        GaugeBucket bucket { .start
            = dateFromUnixSeconds(hourly ? start + 3600.0 * index : start + 3600.0 * 2410 + 60.0 * (index - 2410)),
            .seconds = hourly ? 3600 : 60,
            .sums = {},
            .counts = {} };
        // One reading every five seconds in both cases: 3600 / 720 and 60 / 12.
        const std::int64_t count = hourly ? 720 : 12;
        for (std::size_t key = 0; key < std::size(kKeys); ++key) {
            const double wave = std::sin(index * 0.01 + double(key));
            double value = 40 + 30 * wave;
            if (std::string_view(kKeys[key]).starts_with("memory.")
                || std::string_view(kKeys[key]).starts_with("storage."))
                value = 1.7e10 * (1.1 + wave) + 4096.5;
            if (std::string_view(kKeys[key]) == "wifi.rssi" || std::string_view(kKeys[key]) == "wifi.noise")
                value = -60 - 20 * std::fabs(wave);
            // The mean, sum over count, comes out as a third of value: 40 over 720 readings gives
            // a sum of 9600 and a mean of 13.33.
            bucket.sums[kKeys[key]] = value * double(count) / 3;
            bucket.counts[kKeys[key]] = count;
        }
        buckets.push_back(std::move(bucket));
    }
    return buckets;
}

// Needs g_peak reset to the live total before the run, as the subtraction is unsigned. The result
// is in decimal megabytes.
void reportPeak(benchmark::State& state, std::size_t before)
{
    state.counters["peak_MB"] = double(g_peak.load() - before) / 1e6;
}

void BM_MeasurementsText(benchmark::State& state)
{
    const auto buckets = archive();
    std::size_t lines = 0;
    // Reset after the archive is built, so its bytes are in both the peak and the baseline and
    // cancel out.
    g_peak = g_live.load();
    const std::size_t before = g_live.load();
    for (auto _ : state) {
        const std::string text = SystemMeasurements::text(buckets);
        lines = std::size_t(std::count(text.begin(), text.end(), '\n'));
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["lines"] = double(lines);
    reportPeak(state, before);
}
BENCHMARK(BM_MeasurementsText)->Unit(benchmark::kMillisecond);

void BM_MeasurementsSave(benchmark::State& state)
{
    const auto buckets = archive();
    const auto folder = std::filesystem::current_path() / "measurements-bench";
    std::filesystem::create_directories(folder);
    g_peak = g_live.load();
    const std::size_t before = g_live.load();
    // The text is a temporary that lives until writeBytes returns, so the peak covers it together
    // with whatever the write allocates.
    for (auto _ : state)
        AppFiles::writeBytes(
            SystemMeasurements::text(buckets), folder / "System-Measurements.csv", {}, AppFiles::FileMode::document);
    // Read before the folder is removed below.
    state.counters["bytes"] = double(std::filesystem::file_size(folder / "System-Measurements.csv"));
    reportPeak(state, before);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MeasurementsSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
