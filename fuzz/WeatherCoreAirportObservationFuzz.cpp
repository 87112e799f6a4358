// The METAR data API's answer as the airport step reads it: the body check, then every row. A body
// may be refused, never crash; an observation that comes out is always near and recent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MeterCore/MeterError.h"
#include "WeatherCore/AirportObservationParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const Place place { "", 40.70, -73.80 };
    const Date now = dateFromUnixSeconds(1'785'333'600);
    try {
        AirportObservationParser::validate(body);
        const auto observation = AirportObservationParser::parse(body, place, now, now);
        if (observation
            && (observation->distanceMetres > 50'000 || observation->stationID.size() != 4
                || (now - observation->observedAt).count() > 5400 || observation->stationName.size() > 160 * 4))
            std::abort();
    } catch (const MeterError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
