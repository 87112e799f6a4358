// WeatherAPI's answer and the connector's envelope are outside input: any bytes give a forecast or an error.
#include "WeatherCore/WeatherAPIConnector.h"
#include "WeatherCore/WeatherAPIParser.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    const auto now = utc(2021, 8, 27, 23, 10);
    fuzzing::valueOrError([&] { return tallyvane::WeatherAPIParser::parse(body, now, now); });
    fuzzing::valueOrError([&] { return tallyvane::WeatherAPIConnector::parseEnvelope(body, now); });
    return 0;
}
