// WeatherLocation::fromPlacemark, apart from the records so they need not know the geocoders.
#include "WeatherCore/Placemark.h"
#include "WeatherCore/WeatherViewRecords.h"

namespace tallyvane {

// Without coordinates there is no location. The title is the locality, then the name, then the
// fallback.
std::optional<WeatherLocation> WeatherLocation::fromPlacemark(
    const Placemark& placemark, std::string fallbackName, Date now)
{
    if (!placemark.location)
        return std::nullopt;
    std::string subtitle;
    for (const auto* part : { &placemark.administrativeArea, &placemark.country }) {
        if (!*part)
            continue;
        // Compares addresses, not texts, to recognise the country. "Bavaria" and "Germany" give
        // "Bavaria, Germany"; a country alone gets no comma.
        if (part == &placemark.country && placemark.administrativeArea)
            subtitle += ", ";
        subtitle += **part;
    }
    return make(placemark.locality.value_or(placemark.name.value_or(std::move(fallbackName))),
        placemark.location->latitude, placemark.location->longitude, now, std::move(subtitle));
}

} // namespace tallyvane
