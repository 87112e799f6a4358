// The air-quality history the US index is estimated from is outside input: any bytes give a
// reading or an error.
#include "WeatherCore/USAirQualityCalculator.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    fuzzing::valueOrError(
        [&] { return tallyvane::USAirQualityCalculator::estimate(body, fuzzing::kPlace, utc(2026, 3, 1, 12, 30)); });
    return 0;
}
