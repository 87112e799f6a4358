// The GFS GRIB2 subset decoder: every length, section and packed-bit count comes from the body,
// so any body may be refused, never read past its end; a decoded point is always finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GFSParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const Date run = dateFromUnixSeconds(1'714'543'200); // 2024-05-01 06 UTC
    try {
        const ForecastPoint point = GFSParser::decode(std::string_view(reinterpret_cast<const char*>(data), size), run,
            run + Seconds(3 * 3600), Place { "", 52.52, 13.40 });
        if (!std::isfinite(point.temperature) || point.temperature < -103.15 || point.temperature > 66.85)
            std::abort();
    } catch (const MeterError&) {
    }
    return 0;
}
