// The GDPS map service's feature answer is outside input: any bytes give a value or an error.
#include "WeatherCore/GDPSParser.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const auto body = fuzzing::bytes(data, size);
    for (const auto field : kAllGDPSFields)
        fuzzing::valueOrError(
            [&] { return GDPSParser::value(body, field, utc(2024, 5, 1, 12), utc(2024, 5, 1), 45.5, -73.6); });
    return 0;
}
