#pragma once

#include <optional>
#include <vector>

#include "MeterCore/AppSettings.h"
#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

class DefaultsStore;

// The saved weather places as stored under "weather.locations" (the JSON array of the list, in
// order) and the rules that match a coordinate against them.
namespace SavedLocations {

// The place a saved location stands for (AppSettings.place matches it within this).
inline constexpr double kSelectedDegrees = 0.0001;
// A new place this close to a saved one is that place again and is not added.
inline constexpr double kDuplicateDegrees = 0.01;

// The stored list; empty when there is none or it does not decode.
std::vector<WeatherLocation> read(const DefaultsStore& defaults);
void write(DefaultsStore& defaults, const std::vector<WeatherLocation>& locations);

// Both coordinates differ by strictly less than `degrees`.
bool within(const WeatherLocation& location, double latitude, double longitude, double degrees);
// The first location within kSelectedDegrees of the place, in list order.
std::optional<WeatherLocation> matching(const std::vector<WeatherLocation>& locations, const Place& place);
// The first location flagged as the current location.
std::optional<WeatherLocation> current(const std::vector<WeatherLocation>& locations);
// The place name of a location: its name, then ", " and the subtitle when there is one.
std::string placeName(const WeatherLocation& location);

} // namespace SavedLocations
} // namespace tallyvane
