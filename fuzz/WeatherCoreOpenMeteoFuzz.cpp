// Open-Meteo's forecast and air-quality answers are outside input: any bytes give a value or an error.
#include "WeatherCore/OpenMeteo.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    const auto now = tallyvane::dateFromUnixSeconds(1770419400);
    fuzzing::valueOrError([&] { return tallyvane::OpenMeteo::parseForecast(body, now, now); });
    fuzzing::valueOrError([&] { return tallyvane::OpenMeteo::parseAirQuality(body, fuzzing::kPlace, now); });
    return 0;
}
