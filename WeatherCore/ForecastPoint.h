#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// One hour of one source. An absent optional means the source did not supply the value; missing
// data is never stored as zero.
struct ForecastPoint {
    Date time {}; // the hourly quantities describe the hour that begins here
    double temperature = 0; // °C
    std::optional<double> windKph {};
    std::optional<double> rainChance {}; // percent 0-100
    std::optional<double> rainMm {}; // in the hour
    std::string condition = "Unknown"; // the source's own word or symbol, unchanged
    std::optional<double> apparentTemperature {}; // °C
    std::optional<double> humidity {}; // fraction 0-1, not percent
    std::optional<double> pressureHpa {}; // reduced to sea level
    std::optional<double> dewPointC {};
    std::optional<double> windDirection {}; // degrees the wind blows from, 0-360
    std::optional<double> gustKph {};
    std::optional<double> cloudPercent {}; // percent 0-100
    std::optional<double> clearSkyUV {};

    // All fourteen fields; doubles compare numerically, so a NaN never equals anything.
    bool operator==(const ForecastPoint&) const = default;
};

void to_json(nlohmann::json& j, const ForecastPoint& point);
// "time", "temperature" and "condition" are required; null reads as absent.
void from_json(const nlohmann::json& j, ForecastPoint& point);

} // namespace tallyvane
