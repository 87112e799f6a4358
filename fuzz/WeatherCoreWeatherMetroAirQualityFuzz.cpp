// The connector's WeatherMetro answer is outside input: any bytes give a reading or an error.
#include "WeatherCore/AirQualityParsers.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    fuzzing::valueOrError(
        [&] { return tallyvane::WeatherMetroAirQualityParser::parse(body, fuzzing::kPlace, utc(2026, 3, 1, 12, 30)); });
    return 0;
}
