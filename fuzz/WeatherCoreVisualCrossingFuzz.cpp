// Visual Crossing's answer is outside input: any bytes give a forecast or an error.
#include "WeatherCore/VisualCrossingParser.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    const auto now = utc(2024, 1, 4, 11, 20);
    fuzzing::valueOrError([&] { return tallyvane::VisualCrossingParser::parse(body, now, now); });
    return 0;
}
