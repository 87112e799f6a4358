// Pirate Weather's answer is outside input: any bytes give a forecast or an error.
#include "WeatherCore/PirateWeatherParser.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    const auto now = utc(2026, 2, 6, 21, 30);
    fuzzing::valueOrError([&] { return tallyvane::PirateWeatherParser::parse(body, now, now); });
    return 0;
}
