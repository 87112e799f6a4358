#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "WeatherCore/SourceForecast.h"

// Visual Crossing's seven-day timeline in metric units with hours (the user's own key). Hours from
// the current one to ten days on, day after day, sorted by time. Throws the JSON reader's error
// for a body that is not JSON, MeterError::invalid otherwise.
namespace tallyvane::VisualCrossingParser {

SourceForecast parse(std::string_view body, Date fetchedAt, Date now);
std::optional<ForecastPoint> point(const nlohmann::json& hour, double hourStart);

} // namespace tallyvane::VisualCrossingParser
