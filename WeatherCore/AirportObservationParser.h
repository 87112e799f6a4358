#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/AppSettings.h"
#include "MeterCore/Date.h"
#include "WeatherCore/AirportObservation.h"

// The nearest reporting airport's METAR from the aviation weather service's data API: the reports
// of the last two hours in a box around the place, the nearest station within 50 km whose report is
// at most 90 minutes old.
namespace tallyvane::AirportObservationParser {

inline constexpr std::size_t kMaxRows = 500;

// One URL, or two when the box crosses the 180° meridian (west part first). Throws
// MeterError::invalid("airport location") for an invalid coordinate.
std::vector<std::string> requestURLs(double latitude, double longitude, std::string_view host);

// The body check of the cached GET: a JSON array of at most 500 objects, else
// MeterError::invalid("airport observations"); a body that is not JSON fails with the reader's error.
void validate(std::string_view body);

// The nearest usable station's newest report; none when no row is usable (not an error).
std::optional<AirportObservation> parse(std::string_view body, const Place& place, Date fetchedAt, Date now);

// One row of the array; none when a required field is missing or out of bounds, or the report is
// too old, from the future or from a station beyond 50 km.
std::optional<AirportObservation> observation(const nlohmann::json& row, const Place& place, Date fetchedAt, Date now);

// Great-circle distance in metres (haversine on a 6,371 km sphere).
double distanceMetres(double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace tallyvane::AirportObservationParser
