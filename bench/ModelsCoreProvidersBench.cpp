// The readers that run on every models refresh: the Gemini batch answer, and the Codex session-log
// fallback, whose worst case reads the last 2,000,000 bytes of ten logs without finding an event.
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <utime.h>

#include "MeterCore/tests/support/TemporaryFolder.h"
#include "ModelsCore/CodexUsage.h"
#include "ModelsCore/GeminiParser.h"

using namespace tallyvane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A batch answer as the web application sends it: a guard line, length lines, the usage entry
// among `otherEntries` entries of other requests.
std::string batchAnswer(int otherEntries)
{
    const json payload = json::array({ nullptr,
        json::array({ json::array({ nullptr, 0.25, 1, json::array({ json::array({ 1797000000 }) }) }),
            json::array({ nullptr, 0.5, 2, json::array({ json::array({ 1797500000 }) }) }) }) });
    std::string text = ")]}'\n\n";
    for (int i = 0; i < otherEntries; ++i) {
        const auto line = json::array({ json::array({ "wrb.fr", "other", std::string(400, 'x'), nullptr }) }).dump();
        text += std::to_string(line.size()) + "\n" + line + "\n";
    }
    const auto usage = json::array({ json::array({ "wrb.fr", "jSf9Qc", payload.dump(), nullptr }) }).dump();
    return text + std::to_string(usage.size()) + "\n" + usage + "\n";
}

std::string logLine(int i)
{
    return json {
        { "timestamp", "2026-12-12T13:16:27.401Z" }, { "type", "response_item" },
        { "payload", { { "type", "message" }, { "ordinal", i }, { "content", std::string(300, 'y') } } }
    }.dump()
        + "\n";
}

} // namespace

static void GeminiParseBatchAnswer(benchmark::State& state)
{
    const auto text = batchAnswer(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GeminiParser::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(GeminiParseBatchAnswer)->Arg(0)->Arg(1000);

static void CodexSessionLogWorstCase(benchmark::State& state)
{
    const auto home = makeTemporaryFolder("tallyvane-bench-");
    fs::create_directories(home / "sessions/2026/12/12");
    std::string text;
    for (int i = 0; text.size() < 2'500'000; ++i)
        text += logLine(i);
    for (int file = 0; file < 10; ++file)
        std::ofstream(home / "sessions/2026/12/12" / ("rollout-" + std::to_string(file) + ".jsonl")) << text;
    const Date now = dateFromUnixSeconds(double(::time(nullptr)) + 60);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodexUsage::sessionLogReading(home, now));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 10 * 2'000'000);
    fs::remove_all(home);
}
BENCHMARK(CodexSessionLogWorstCase)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
