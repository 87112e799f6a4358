#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "MeterCore/GaugeArchive.h"

using namespace tallyvane;

namespace {

constexpr double now = 1'740'823'200; // 2025-03-01T10:00:00Z

// A full 90-day archive as the system monitor keeps it, with two days of minute buckets not yet
// folded: a dozen gauges per sample.
GaugeArchive fullArchive()
{
    const char* metrics[] = { "cpu", "cpu.user", "cpu.system", "memory.used", "memory.pressure", "swap.used", "load.1",
        "storage.used", "battery.level", "battery.power", "wifi.rssi", "wifi.noise" };
    GaugeArchive archive;
    const auto sample = [&](double time, double value) {
        GaugeValues values;
        for (const char* metric : metrics)
            values[metric] = value + 0.125 * double(values.size());
        archive.record(values, dateFromUnixSeconds(time));
    };
    for (double time = now - 90 * 86'400; time < now - 2 * 86'400; time += 3600)
        sample(time, 40);
    archive.compact(90, dateFromUnixSeconds(now - 2 * 86'400));
    for (double time = now - 2 * 86'400; time < now; time += 60)
        sample(time, 55);
    return archive;
}

// The monitor compacts its own archive in place; the copy only restores the input, untimed.
GaugeArchive compactedCopy(benchmark::State& state, const GaugeArchive& full)
{
    state.PauseTiming();
    auto archive = full;
    state.ResumeTiming();
    archive.compact(90, dateFromUnixSeconds(now));
    return archive;
}

// Freeing an archive is no part of a save or a load (the monitor keeps its archive), so the copies
// made here are freed with the clock stopped unless `timed`.
void release(benchmark::State& state, GaugeArchive& archive, bool timed = false)
{
    if (!timed)
        state.PauseTiming();
    archive = GaugeArchive {};
    if (!timed)
        state.ResumeTiming();
}

// One pass's sample into the open minute, as the system monitor records one every 6 s: the
// gauges of a machine with every meter on, a few of them not read (NaN).
void BM_GaugeArchiveRecord(benchmark::State& state)
{
    GaugeValues values;
    for (int metric = 0; metric < 60; ++metric)
        values[fmt::format("gauge.family{}.metric{}", metric % 7, metric)] = metric % 11 == 0 ? NAN : metric * 1.5;
    GaugeArchive archive;
    double time = now;
    for (auto _ : state) {
        time += 6;
        archive.record(values, dateFromUnixSeconds(time));
    }
    state.counters["buckets"] = double(archive.buckets.size());
}
BENCHMARK(BM_GaugeArchiveRecord)->Unit(benchmark::kMicrosecond);

// Argument 1 also times freeing the two archives, as the figures before the streaming codec did.
void BM_GaugeArchiveCompactEncodeDecode(benchmark::State& state)
{
    const auto full = fullArchive();
    const bool freeingTimed = state.range(0) == 1;
    for (auto _ : state) {
        auto archive = compactedCopy(state, full);
        const auto text = archive.encode();
        auto decoded = GaugeArchive::decode(text);
        benchmark::DoNotOptimize(decoded);
        state.counters["buckets"] = double(decoded.buckets.size());
        state.counters["bytes"] = double(text.size());
        release(state, archive, freeingTimed);
        release(state, decoded, freeingTimed);
    }
}
BENCHMARK(BM_GaugeArchiveCompactEncodeDecode)->ArgName("freeingTimed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The three steps apart, to see where the time goes.
void BM_GaugeArchiveCompact(benchmark::State& state)
{
    const auto full = fullArchive();
    for (auto _ : state) {
        auto archive = compactedCopy(state, full);
        benchmark::DoNotOptimize(archive);
        release(state, archive);
    }
}
BENCHMARK(BM_GaugeArchiveCompact)->Unit(benchmark::kMillisecond);

void BM_GaugeArchiveEncode(benchmark::State& state)
{
    auto archive = fullArchive();
    archive.compact(90, dateFromUnixSeconds(now));
    for (auto _ : state)
        benchmark::DoNotOptimize(archive.encode());
}
BENCHMARK(BM_GaugeArchiveEncode)->Unit(benchmark::kMillisecond);

void BM_GaugeArchiveDecode(benchmark::State& state)
{
    auto archive = fullArchive();
    archive.compact(90, dateFromUnixSeconds(now));
    const auto text = archive.encode();
    for (auto _ : state) {
        auto decoded = GaugeArchive::decode(text);
        benchmark::DoNotOptimize(decoded);
        release(state, decoded);
    }
}
BENCHMARK(BM_GaugeArchiveDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
