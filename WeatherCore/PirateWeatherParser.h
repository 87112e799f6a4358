#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "WeatherCore/SourceForecast.h"

// Pirate Weather's forecast in SI units with the hourly data extended (the user's own key). Hours
// from the current one to ten days on, sorted by time. Throws the JSON reader's error for a body
// that is not JSON, MeterError::invalid otherwise.
namespace tallyvane::PirateWeatherParser {

SourceForecast parse(std::string_view body, Date fetchedAt, Date now);
std::optional<ForecastPoint> point(const nlohmann::json& hour, double hourStart);

} // namespace tallyvane::PirateWeatherParser
