#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/AppSettings.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// The last weather result and the place it was fetched for: the content of "forecast.json".
struct WeatherCache {
    Place place;
    std::vector<SourceForecast> forecasts;
    std::optional<AirportObservation> airportObservation;
    std::optional<AirQualityReading> airQuality;

    bool operator==(const WeatherCache&) const = default;
};

void to_json(nlohmann::json& j, const WeatherCache& cache);
void from_json(const nlohmann::json& j, WeatherCache& cache);

} // namespace tallyvane
