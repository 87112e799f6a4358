// Bright Sky's answer is outside input: any bytes give a forecast or an error.
#include "WeatherCore/WeatherParser.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    fuzzing::valueOrError([&] { return tallyvane::WeatherParser::brightSky(body, utc(2025, 9, 18, 6)); });
    return 0;
}
