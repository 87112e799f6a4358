#pragma once

#include <string_view>
#include <vector>

#include "WeatherCore/Placemark.h"

namespace tallyvane {

// Readers of the two geocoding services' answers. A body that is not the expected JSON throws
// MeterError::invalid; texts are taken as they come, coordinates only when finite and on the globe.
namespace GeocodingReplies {

// The place search's answer: each of "results" with "name" as the locality, "admin1" as the
// area and "country"; no "results" member is no match.
std::vector<Placemark> search(std::string_view body);
// The reverse geocoder's answer: one placemark, or none when the service reports an "error" (it
// answers 200 for a coordinate it cannot name).
std::vector<Placemark> reverse(std::string_view body);

} // namespace GeocodingReplies
} // namespace tallyvane
