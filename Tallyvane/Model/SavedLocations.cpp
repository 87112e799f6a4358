/*
 * Keeps the saved weather places as one JSON text in the defaults store and looks places up in a
 * list the caller holds. read() turns missing or undecodable data into an empty list, write()
 * replaces the stored text as a whole, and the lookups return copies, so nothing here holds state
 * between calls.
 */
#include "Tallyvane/Model/SavedLocations.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "MeterCore/JsonGuard.h"
#include "Platform/Qt/DefaultsStore.h"

namespace tallyvane {

namespace {
constexpr auto kLocationsKey = "weather.locations";
}

std::vector<WeatherLocation> SavedLocations::read(const DefaultsStore& defaults)
{
    const auto data = defaults.data(kLocationsKey);
    if (!data)
        return {};
    try {
        const auto document = parseWithinDepth(*data);
        if (!document)
            return {};
        // A conversion that throws on one entry empties the whole result; no partial list is
        // returned.
        return document->get<std::vector<WeatherLocation>>();
    } catch (const std::exception&) {
        return {};
    }
}

void SavedLocations::write(DefaultsStore& defaults, const std::vector<WeatherLocation>& locations)
{
    std::string encoded;
    try {
        // dump() throws on text that is not valid UTF-8; encoding ahead of set() leaves the stored
        // list untouched then.
        encoded = nlohmann::json(locations).dump();
    } catch (const std::exception&) {
        return; // nothing is stored; the list in memory stays as it is
    }
    defaults.set(kLocationsKey, { DefaultsData { std::move(encoded) } });
}

bool SavedLocations::within(const WeatherLocation& location, double latitude, double longitude, double degrees)
{
    // With 0.0001 degrees, a latitude 0.00005 away is near enough and one 0.0002 away is not; a
    // NaN coordinate matches nothing.
    return std::abs(location.latitude - latitude) < degrees && std::abs(location.longitude - longitude) < degrees;
}

std::optional<WeatherLocation> SavedLocations::matching(
    const std::vector<WeatherLocation>& locations, const Place& place)
{
    const auto found = std::find_if(locations.begin(), locations.end(),
        [&](const WeatherLocation& l) { return within(l, place.latitude, place.longitude, kSelectedDegrees); });
    return found != locations.end() ? std::optional(*found) : std::nullopt;
}

std::optional<WeatherLocation> SavedLocations::current(const std::vector<WeatherLocation>& locations)
{
    const auto found = std::find_if(
        locations.begin(), locations.end(), [](const WeatherLocation& l) { return l.isCurrentLocation; });
    return found != locations.end() ? std::optional(*found) : std::nullopt;
}

std::string SavedLocations::placeName(const WeatherLocation& location)
{
    return location.subtitle.empty() ? location.name : location.name + ", " + location.subtitle;
}

} // namespace tallyvane
