// The GFS subset decoder on the largest grid it accepts: 16 × 16 points, the seven products of
// one forecast hour (the subsets written for the tests), in simple packing and in complex packing
// with second-order spatial differencing as GFS writes it. Goal: under 100 µs per decode.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MeterCore/Calendar.h"
#include "WeatherCore/GFSParser.h"

using namespace tallyvane;

namespace {

std::string subset(const std::string& name)
{
    const auto file = std::filesystem::path(__FILE__).parent_path().parent_path() / "WeatherCore/tests/data/gfs"
        / (name + "_2024050106_f003.grib2");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void decodeAt(benchmark::State& state, const std::string& name, const Place& place)
{
    const std::string body = subset(name);
    const Date run = Calendar::utc().instant(2024, 5, 1, 6);
    for (auto _ : state) {
        auto point = GFSParser::decode(body, run, run + Seconds(3 * 3600), place);
        benchmark::DoNotOptimize(point);
    }
    state.counters["bodyBytes"] = static_cast<double>(body.size());
}

void BM_DecodeLargestSubset(benchmark::State& state)
{
    decodeAt(state, "grid16", Place { "", 52.5, 13.25 });
}
BENCHMARK(BM_DecodeLargestSubset)->Unit(benchmark::kMicrosecond);

// The place on the last grid point: every value of each field is unpacked, the most work there is.
void BM_DecodeLargestComplexSubset(benchmark::State& state)
{
    decodeAt(state, "varied16_complex2", Place { "", 50.5, 15.25 });
}
BENCHMARK(BM_DecodeLargestComplexSubset)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
