#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"
#include "WeatherCore/AirQualityProvenance.h"
#include "WeatherCore/ProviderUSAirQualityIndex.h"
#include "WeatherCore/USAirQualityEstimate.h"

namespace tallyvane {

// What one air-quality service says about one place for one hour. Concentrations in µg/m³.
struct AirQualityReading {
    Date fetchedAt {}; // when the upstream service was asked
    std::optional<Date> validAt {}; // the hour the values describe
    std::optional<std::int64_t> epaCategory {}; // 1-6
    std::optional<std::int64_t> openWeatherIndex {}; // 1 (good) - 5 (very poor)
    std::optional<USAirQualityEstimate> usAQI {}; // computed by the program
    std::optional<AirQualityProvenance> provenance {};
    std::optional<ProviderUSAirQualityIndex> reportedUSAirQuality {}; // stated by the service
    std::optional<double> pm25 {};
    std::optional<double> pm10 {};
    std::optional<double> co {};
    std::optional<double> o3 {};
    std::optional<double> no2 {};
    std::optional<double> so2 {};

    bool operator==(const AirQualityReading&) const = default;

    // Whether the reading may be shown or handed on at `now`; a stale reading disappears by itself.
    bool isUsable(Date now) const;
    // The name of the first index present: reported US AQI, computed US AQI, OpenWeather index,
    // EPA category.
    std::optional<std::string_view> categoryName() const;
};

void to_json(nlohmann::json& j, const AirQualityReading& reading);
// Only "fetchedAt" is required; null reads as absent; a wrong type fails the whole reading.
void from_json(const nlohmann::json& j, AirQualityReading& reading);

} // namespace tallyvane
