// The NWS points, hourly and alert answers are outside input: any bytes give a value or an error.
#include "WeatherCore/WeatherParser.h"
#include "WeatherCore/WeatherRequests.h"
#include "fuzz/ParserFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzzing::bytes(data, size);
    const auto now = utc(2019, 12, 21);
    fuzzing::valueOrError([&] { return tallyvane::WeatherParser::nws(body, now); });
    fuzzing::valueOrError([&] { return tallyvane::WeatherParser::nwsAlerts(body, now); });
    fuzzing::valueOrError([&] { return tallyvane::WeatherRequests::nwsHourlyURL(body); });
    return 0;
}
