// Both geocoding answers as the place search and the current location's naming read them. A body
// may be refused, never crash; every location that comes out lies on the globe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MeterCore/MeterError.h"
#include "WeatherCore/GeocodingReplies.h"

namespace {

void checkPlacemarks(const std::vector<tallyvane::Placemark>& placemarks)
{
    for (const auto& placemark : placemarks)
        if (placemark.location
            && !(std::abs(placemark.location->latitude) <= 90 && std::abs(placemark.location->longitude) <= 180))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tallyvane;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        checkPlacemarks(GeocodingReplies::search(body));
    } catch (const MeterError&) {
    }
    try {
        checkPlacemarks(GeocodingReplies::reverse(body));
    } catch (const MeterError&) {
    }
    return 0;
}
