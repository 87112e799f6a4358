// The runtime journal's start: both generations at their rotation size (about 2,000,000 bytes of
// real-shaped lines each, most of them refresh outcomes) read, decoded and cut to 5,000 outcomes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "MeterCore/Clock.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Tallyvane/Model/RuntimeJournal.h"

using namespace tallyvane;

namespace {

// The first call writes the two files; later calls return the same folder without writing again.
std::filesystem::path fullJournalFolder()
{
    // Google Benchmark may run the function several times to settle its iteration count, and a
    // static initializer runs once per process.
    static const auto folder = [] {
        const auto made = makeTemporaryFolder("journal-bench-");
        for (const char* name : { "runtime-events.previous.jsonl", "runtime-events.jsonl" }) {
            std::ofstream out(made / name, std::ios::binary);
            std::size_t written = 0;
            // Size ends the loop, not a line count, so the last line can pass the limit by less
            // than its own length.
            for (int i = 0; written < RuntimeJournal::kRotationBytes; ++i) {
                // Every fifth line is a start, the other four are outcomes: i = 12 gives duration
                // 5.12 and time 2026-12-04T12:22:32Z. Doubled braces print as single ones.
                const auto line = i % 5 == 0
                    ? fmt::format(R"({{"event":"refreshStarted","pid":4242,"provider":"claude.{}","session":)"
                                  R"("6F1C2A5E-9B0D-4C1E-8F3A-2D7B6E5C4A11","time":"2026-12-0{}T1{}:2{}:3{}Z","trigger":"timer"}})",
                        i % 3, 1 + i % 9, i % 10, i % 10, i % 10)
                    : fmt::format(R"({{"confirmed":true,"durationSeconds":{}.{},"event":"refreshSucceeded","pid":4242,)"
                                  R"("provider":"codex","session":"6F1C2A5E-9B0D-4C1E-8F3A-2D7B6E5C4A11",)"
                                  R"("time":"2026-12-0{}T1{}:2{}:3{}Z","trigger":"timer","windows":2}})",
                        i % 7, i % 1000, 1 + i % 9, i % 10, i % 10, i % 10);
                out << line << '\n';
                written += line.size() + 1;
            }
        }
        return made;
    }();
    return folder;
}

void journalColdLoad(benchmark::State& state)
{
    // Fetched before the loop, so writing the files is not timed.
    const auto folder = fullJournalFolder();
    for (auto _ : state) {
        // A new journal each iteration, so nothing loaded earlier is reused.
        RuntimeJournal journal(folder, Clock::system(), SystemLog {});
        benchmark::DoNotOptimize(journal.refreshes().size());
    }
}
BENCHMARK(journalColdLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
