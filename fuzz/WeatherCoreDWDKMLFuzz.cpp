// The two XML documents of outside services: the DWD station KML and the parked GDPS
// capabilities. Either may be refused, never crash or resolve an entity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MeterCore/MeterError.h"
#include "WeatherCore/DWDProbabilityParser.h"
#include "WeatherCore/GDPSParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    try {
        const auto forecast = DWDProbabilityParser::parseKML(document, "10384");
        for (const auto& [hour, percent] : forecast.hourly) {
            if (!(percent >= 0 && percent <= 100))
                std::abort();
        }
    } catch (const MeterError&) {
    }
    try {
        GDPSParser::metadata(document, dateFromUnixSeconds(1'714'528'800));
    } catch (const MeterError&) {
    }
    return 0;
}
