// The whole-command side of bench/compare_ccusage.sh: one cold scan of a corpus made by
// bench/make_local_usage_corpus.py (new ledgers, as at first launch) and its report, tokens per
// day of the local time zone (TZ, as the other tool's days) and in total for each tool, as JSON on
// standard output. The scan's "now" is fixed at the corpus's first instant, whatever the day it
// runs: the retention keeps the 120 days before it and everything after, so no day of a corpus of
// any size falls out of the report. Days are summed from hourly buckets, so they match another
// tool's only in a zone whose offset is a whole number of hours.
//   LocalUsageReport <corpus folder> [threads, default 1]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "ModelsCore/LocalUsageScanner.h"

using namespace tallyvane;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [threads]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    const unsigned threads = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
    constexpr double kCorpusStart = 1'790'000'000; // make_local_usage_corpus.py's first session
    const Date now = dateFromUnixSeconds(kCorpusStart);
    ::tzset(); // localtime_r need not read TZ itself
    nlohmann::json report;
    try {
        for (const auto tool : kLocalUsageTools) {
            LocalUsageLedger ledger(tool);
            LocalUsageScanner::scan(
                tool, corpus / std::string(rawValue(tool)), ledger, now, threads == 0 ? 1 : threads);
            std::map<std::string, std::int64_t> days;
            std::int64_t total = 0;
            for (const auto& [key, bucket] : ledger.buckets) {
                const std::time_t start = std::time_t(bucket.hour * 3600);
                std::tm local {};
                ::localtime_r(&start, &local);
                char day[16];
                std::strftime(day, sizeof day, "%Y-%m-%d", &local);
                days[day] += bucket.tokens;
                total += bucket.tokens;
            }
            report[std::string(rawValue(tool))] = { { "daily", days }, { "totalTokens", total } };
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scan failed: %s\n", error.what());
        return 1;
    }
    std::puts(report.dump(1).c_str());
    return 0;
}
