// The whole-command side of bench/compare_ccusage.sh: one cold scan of a corpus made by
// bench/make_local_usage_corpus.py (new ledgers, as at first launch) and its report, tokens per
// UTC day and in total for each tool, as JSON on standard output.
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
    const Date now = dateFromUnixSeconds(double(std::time(nullptr)));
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
                std::tm utc {};
                ::gmtime_r(&start, &utc);
                char day[16];
                std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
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
