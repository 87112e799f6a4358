#include "Tallyvane/Model/WeatherCache.h"

#include <cmath>

#include "BandwidthCore/JsonArrays.h"
#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const WeatherCache& cache)
{
    j = { { "place", cache.place }, { "forecasts", cache.forecasts } };
    putOptional(j, "airportObservation", cache.airportObservation);
    putOptional(j, "airQuality", cache.airQuality);
}

void from_json(const nlohmann::json& j, WeatherCache& cache)
{
    cache.place = required<Place>(j, "place");
    // The settings keep a place as stored; a forecast for one no map holds was not fetched here.
    if (!(std::abs(cache.place.latitude) <= 90 && std::abs(cache.place.longitude) <= 180))
        fail(j, "a place outside the map");
    cache.forecasts = json_arrays::decodeArray<SourceForecast>(json_arrays::requiredArray(j, "forecasts"));
    cache.airportObservation = optional<AirportObservation>(j, "airportObservation");
    cache.airQuality = optional<AirQualityReading>(j, "airQuality");
}

} // namespace tallyvane
