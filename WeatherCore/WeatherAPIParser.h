#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "WeatherCore/AirQualityReading.h"
#include "WeatherCore/SourceForecast.h"

// WeatherAPI's free three-day forecast: the 72 hours from the current one, sorted by time, with the
// "current" air quality when the document carries it. Throws the JSON reader's error for a body
// that is not JSON, MeterError::invalid otherwise.
namespace tallyvane::WeatherAPIParser {

SourceForecast parse(std::string_view body, Date fetchedAt, Date now);
// The forecast document already read, as the connector's envelope hands it on.
SourceForecast parseDocument(const nlohmann::json& document, Date fetchedAt, Date now);
std::optional<ForecastPoint> point(const nlohmann::json& hour, double hourStart);
std::optional<AirQualityReading> airQuality(const nlohmann::json& document, Date fetchedAt);

} // namespace tallyvane::WeatherAPIParser
