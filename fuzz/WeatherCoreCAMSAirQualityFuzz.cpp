// The connector's CAMS answer is outside input: any bytes give a reading or an error.
#include "WeatherCore/AirQualityParsers.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    fuzzing::valueOrError([&] {
        return tallyvane::CAMSAirQualityParser::parse(
            body, fuzzing::kPlace, tallyvane::dateFromUnixSeconds(1772368200));
    });
    return 0;
}
