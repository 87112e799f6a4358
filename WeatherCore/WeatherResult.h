#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/AirportObservation.h"
#include "WeatherCore/SourceForecast.h"

namespace tallyvane {

// What one weather fetch returns; never stored. A failing source only adds an issue.
struct WeatherResult {
    std::vector<SourceForecast> forecasts {}; // in the order the fetch produced them
    // Source raw value or step key ("dwdProbability", "nwsAlerts", "airQuality", "airport") ->
    // the error's sentence.
    std::map<std::string, std::string> issues {};
    std::optional<AirportObservation> airportObservation {};
    bool airportAttempted = false; // an absent observation is then a result, not "not asked"
    std::optional<AirQualityReading> airQuality {};
    bool airQualityAttempted = false;

    bool operator==(const WeatherResult&) const = default;
};

} // namespace tallyvane
