// The local usage scanner over a synthetic corpus made by bench/make_local_usage_corpus.py.
// TALLYVANE_USAGE_CORPUS names the corpus folder (default /tmp/usage-corpus-100m); its "claude"
// and "codex" sub-folders hold the two tools' logs. Cold scans start from a new ledger (the files
// are in the page cache after the first run) on the number of threads given as the argument;
// rescans find every file unchanged.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "ModelsCore/LocalUsageLineParser.h"
#include "ModelsCore/LocalUsageLogReader.h"
#include "ModelsCore/LocalUsageScanner.h"

using namespace tallyvane;

namespace {

// Later than every generated line and within the ledger's retention of all of them.
const Date kNow = dateFromUnixSeconds(1'797'000'000);

std::filesystem::path corpus()
{
    const char* configured = std::getenv("TALLYVANE_USAGE_CORPUS");
    return configured ? configured : "/tmp/usage-corpus-100m";
}

std::filesystem::path toolFolder(LocalUsageTool tool)
{
    return corpus() / (tool == LocalUsageTool::codex ? "codex" : "claude");
}

// CPU seconds of the whole process (every thread), user and system.
double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::uint64_t corpusBytes(LocalUsageTool tool, std::size_t& files)
{
    std::uint64_t bytes = 0;
    const auto listed = listLogFiles(toolFolder(tool));
    for (const auto& [path, size] : listed)
        bytes += size;
    files = listed.size();
    return bytes;
}

void coldScan(benchmark::State& state, LocalUsageTool tool)
{
    std::size_t files = 0;
    const auto bytes = corpusBytes(tool, files);
    if (files == 0) {
        state.SkipWithError("no corpus: run bench/make_local_usage_corpus.py");
        return;
    }
    std::int64_t tokens = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        LocalUsageLedger ledger(tool);
        LocalUsageScanner::scan(tool, toolFolder(tool), ledger, kNow, unsigned(state.range(0)));
        tokens = ledger.totalTokens(dateFromUnixSeconds(0));
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
    state.counters["files"] = double(files);
    state.counters["tokens"] = double(tokens);
    // Milliseconds of CPU per scan over all threads, beside the wall time.
    state.counters["allThreadsCpuMs"] = (processCpuSeconds() - cpuBefore) * 1000.0 / double(state.iterations());
}

void rescan(benchmark::State& state, LocalUsageTool tool)
{
    std::size_t files = 0;
    corpusBytes(tool, files);
    if (files == 0) {
        state.SkipWithError("no corpus: run bench/make_local_usage_corpus.py");
        return;
    }
    LocalUsageLedger ledger(tool);
    LocalUsageScanner::scan(tool, toolFolder(tool), ledger, kNow);
    for (auto _ : state)
        LocalUsageScanner::scan(tool, toolFolder(tool), ledger, kNow);
    state.counters["files"] = double(files);
    // Seconds per iteration for every thousand files.
    state.counters["secondsPer1000Files"] = benchmark::Counter(
        double(files) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One Claude Code usage line, as the scanner meets it: the parse with simdjson and the fold into
// the ledger, against nlohmann's parse alone of the same bytes.
const std::string& usageLine()
{
    static const std::string line = [] {
        nlohmann::json usage = { { "input_tokens", 3 }, { "cache_creation_input_tokens", 412 },
            { "cache_read_input_tokens", 19'211 }, { "output_tokens", 96 } };
        nlohmann::json object = { { "type", "assistant" }, { "timestamp", "2026-12-12T13:13:48.429Z" },
            { "sessionId", "d9e8b35e-0edb-448d-8b33-f7ed7b74c679" }, { "cwd", "/var/tmp/ccproj" },
            { "requestId", "req_02acefec91dd4bf4859eb24b" },
            { "message",
                { { "id", "msg_33c5f2a39f5940ed9b73902a" }, { "model", "claude-sonnet-5-5" }, { "usage", usage },
                    { "content", { { { "type", "text" }, { "text", std::string(1500, 'x') } } } } } } };
        return object.dump() + std::string(LocalUsageLogReader::kLinePadding, ' ');
    }();
    return line;
}

void BM_ClaudeUsageLine_Simdjson(benchmark::State& state)
{
    const std::string_view line(usageLine().data(), usageLine().size() - LocalUsageLogReader::kLinePadding);
    LocalUsageLineParser parser;
    LocalUsageLedger ledger(LocalUsageTool::claude);
    for (auto _ : state) {
        ledger.seenMessages.clear();
        parser.parseClaudeLine(line, "fallback", ledger);
    }
    state.SetBytesProcessed(std::int64_t(line.size()) * state.iterations());
}

void BM_ClaudeUsageLine_NlohmannParseOnly(benchmark::State& state)
{
    const std::string_view line(usageLine().data(), usageLine().size() - LocalUsageLogReader::kLinePadding);
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(line));
    state.SetBytesProcessed(std::int64_t(line.size()) * state.iterations());
}

// One to eight reading threads, timed on the wall clock.
void threadCounts(benchmark::internal::Benchmark* benchmark)
{
    for (const int threads : { 1, 2, 4, 8 })
        benchmark->Arg(threads);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK_CAPTURE(coldScan, claude, LocalUsageTool::claude)->Apply(threadCounts);
BENCHMARK_CAPTURE(coldScan, codex, LocalUsageTool::codex)->Apply(threadCounts);
BENCHMARK_CAPTURE(rescan, claude, LocalUsageTool::claude)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rescan, codex, LocalUsageTool::codex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClaudeUsageLine_Simdjson);
BENCHMARK(BM_ClaudeUsageLine_NlohmannParseOnly);

BENCHMARK_MAIN();
