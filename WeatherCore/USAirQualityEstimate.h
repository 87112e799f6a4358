#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// The six pollutants of the US AQI.
enum class USAirPollutant { pm25, pm10, co, o3, no2, so2 };

inline constexpr std::array<USAirPollutant, 6> kAllUSAirPollutants { USAirPollutant::pm25, USAirPollutant::pm10,
    USAirPollutant::co, USAirPollutant::o3, USAirPollutant::no2, USAirPollutant::so2 };

std::string_view rawValue(USAirPollutant pollutant);
std::optional<USAirPollutant> usAirPollutantFromRawValue(std::string_view text);
// "PM2.5", "PM10", "CO", "O₃", "NO₂", "SO₂".
std::string_view label(USAirPollutant pollutant);

void to_json(nlohmann::json& j, USAirPollutant pollutant);
void from_json(const nlohmann::json& j, USAirPollutant& pollutant);

// The averaged concentrations behind an estimate, in the units of the breakpoint tables.
inline constexpr std::array<std::string_view, 8> kUSAirQualityConcentrationNames { "pm25_24h_ug_m3", "pm10_24h_ug_m3",
    "co_8h_ppm", "o3_8h_ppm", "o3_1h_ppm", "no2_1h_ppb", "so2_1h_ppb", "so2_24h_ppb" };

// A US AQI the program computed itself from hourly pollutant history.
struct USAirQualityEstimate {
    // The method revision every estimate of the current calculator carries.
    static constexpr std::string_view currentRevision = "us-epa-2026-05-rolling-v1";

    std::string revision {};
    std::int64_t value = 0; // the largest sub-index; can exceed 500
    std::map<std::string, std::int64_t> subIndices {}; // keyed by the six pollutant raw values
    std::map<std::string, double> concentrations {}; // keyed by the eight concentration names
    Date windowStart {}; // validAt - 23 hours

    bool operator==(const USAirQualityEstimate&) const = default;

    // A stored estimate is trusted only when its shape and its hour fit the current method: the
    // hour one or two hours before the current hour, a 24-hour window, the keys complete.
    bool isConsistent(Date validAt, Date now) const;
    // "500+" above 500, else the value in digits.
    std::string displayValue() const;
    // The pollutants, in case order, whose sub-index is the value.
    std::vector<USAirPollutant> dominantPollutants() const;
};

void to_json(nlohmann::json& j, const USAirQualityEstimate& estimate);
void from_json(const nlohmann::json& j, USAirQualityEstimate& estimate);

// The US AQI band name of a value ("Good" ... "Hazardous"); negative values count as "Good".
std::string_view usAirQualityCategory(std::int64_t value);

} // namespace tallyvane
