// The GFS subset decoder on the largest grid it accepts: 16 × 16 points, the seven products of
// one forecast hour (the subset ecCodes wrote for the tests). Goal: under 100 µs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MeterCore/Calendar.h"
#include "WeatherCore/GFSParser.h"

using namespace tallyvane;

namespace {

std::string grid16()
{
    const auto file = std::filesystem::path(__FILE__).parent_path().parent_path()
        / "WeatherCore/tests/data/gfs/grid16_2024050106_f003.grib2";
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BM_DecodeLargestSubset(benchmark::State& state)
{
    const std::string body = grid16();
    const Date run = Calendar::utc().instant(2024, 5, 1, 6);
    const Place place { "", 52.5, 13.25 };
    for (auto _ : state) {
        auto point = GFSParser::decode(body, run, run + Seconds(3 * 3600), place);
        benchmark::DoNotOptimize(point);
    }
    state.counters["bodyBytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeLargestSubset)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
