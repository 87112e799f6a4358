// The DWD station file's ZIP reader: lying sizes and offsets, overlapping entries, bombs and
// broken streams may be refused, never read out of bounds or inflate past the declared size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MeterCore/MeterError.h"
#include "WeatherCore/DWDProbabilityParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    try {
        const auto kml = DWDProbabilityParser::extractKML(std::string_view(reinterpret_cast<const char*>(data), size));
        if (kml.empty() || kml.size() > DWDProbabilityParser::kMaxKMLBytes)
            std::abort();
    } catch (const MeterError&) {
    }
    return 0;
}
