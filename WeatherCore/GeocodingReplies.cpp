/*
 * Turns the JSON answers of a place search and of a reverse lookup into placemarks. Both readers
 * first demand a JSON object and throw if they get anything else. From there on the small helpers
 * treat a missing member and one of the wrong type alike, as no value, so an odd detail costs one
 * field and not the whole answer.
 */
#include "WeatherCore/GeocodingReplies.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>

#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"

namespace tallyvane {

namespace {

using nlohmann::json;

json geocodingDocument(std::string_view body)
{
    auto document = parseWithinDepth(body);
    if (!document || !document->is_object())
        throw MeterError::invalid("geocoding answer");
    return std::move(*document);
}

std::optional<std::string> geocodingText(const json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The first of `keys` that holds a text.
std::optional<std::string> firstGeocodingText(const json& object, std::initializer_list<std::string_view> keys)
{
    // The order of the keys is their rank. An empty text counts as found and ends the search.
    for (const auto key : keys)
        if (auto text = geocodingText(object, key))
            return text;
    return std::nullopt;
}

// A number, or a decimal written as text (the reverse geocoder's form).
std::optional<double> geocodingDegrees(const json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (found->is_number())
        return found->get<double>();
    // Text that is no decimal must come out as no value here, because geocodingLocation tests only
    // for presence, finiteness and range.
    if (found->is_string())
        return Text::decimal(found->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<Placemark::Location> geocodingLocation(
    const json& object, std::string_view latitudeKey, std::string_view longitudeKey)
{
    const auto latitude = geocodingDegrees(object, latitudeKey);
    const auto longitude = geocodingDegrees(object, longitudeKey);
    // A location needs both coordinates; one bad half drops the pair. The limits themselves, 90
    // and 180, are accepted.
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude) || std::abs(*latitude) > 90
        || std::abs(*longitude) > 180)
        return std::nullopt;
    return Placemark::Location { *latitude, *longitude };
}

} // namespace

std::vector<Placemark> GeocodingReplies::search(std::string_view body)
{
    const json document = geocodingDocument(body);
    const auto results = document.find("results");
    // Absent or null "results" means no match, while any other value that is not an array is an
    // error.
    if (results == document.end() || results->is_null())
        return {};
    if (!results->is_array())
        throw MeterError::invalid("geocoding answer");
    std::vector<Placemark> placemarks;
    for (const auto& result : *results) {
        // An entry that is no object is skipped, so the result can be shorter than "results".
        if (!result.is_object())
            continue;
        Placemark placemark;
        placemark.name = geocodingText(result, "name");
        // The search reply's own name serves as the locality too, so both fields are the same
        // here.
        placemark.locality = placemark.name;
        placemark.administrativeArea = geocodingText(result, "admin1");
        placemark.country = geocodingText(result, "country");
        placemark.location = geocodingLocation(result, "latitude", "longitude");
        placemarks.push_back(std::move(placemark));
    }
    return placemarks;
}

std::vector<Placemark> GeocodingReplies::reverse(std::string_view body)
{
    const json document = geocodingDocument(body);
    // The mere presence of "error" decides, whatever its value.
    if (document.contains("error"))
        return {};
    Placemark placemark;
    placemark.name = geocodingText(document, "name");
    placemark.location = geocodingLocation(document, "lat", "lon");
    // Without an address object the placemark keeps just its name and location.
    if (const auto address = document.find("address"); address != document.end() && address->is_object()) {
        // Settlement kinds from large to small: an address with both "city" and "village" takes
        // the city.
        placemark.locality = firstGeocodingText(*address, { "city", "town", "village", "municipality", "hamlet" });
        placemark.subLocality
            = firstGeocodingText(*address, { "suburb", "city_district", "borough", "quarter", "neighbourhood" });
        placemark.administrativeArea = firstGeocodingText(*address, { "state", "province", "region" });
        placemark.country = geocodingText(*address, "country");
    }
    // An empty name becomes no name, so callers need to test only for presence. search() has no
    // such step and passes an empty name on.
    if (placemark.name && placemark.name->empty())
        placemark.name.reset();
    return { std::move(placemark) };
}

} // namespace tallyvane
