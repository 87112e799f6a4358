#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// A US AQI exactly as a service states it.
struct ProviderUSAirQualityIndex {
    std::string source {}; // "weathermetro" or "open-meteo"
    std::int64_t value = 0; // 0-500
    std::string timezone {}; // time-zone name as the service states it
    double gridLatitude = 0;
    double gridLongitude = 0;

    bool operator==(const ProviderUSAirQualityIndex&) const = default;

    std::string_view category() const;
    // Known source, value within 0-500, a known time zone, a valid grid cell, and validAt at most
    // two hours before now (never after it).
    bool isConsistent(Date validAt, Date now) const;
    std::string_view providerName() const;
    std::string_view providerURL() const;
};

// A time-zone name a service stated, checked before any lookup: at most 64 characters,
// "/"-separated non-empty segments of letters, digits, "_", "+" and "-".
bool isPlausibleTimeZoneName(std::string_view name);

void to_json(nlohmann::json& j, const ProviderUSAirQualityIndex& index);
// All five members are required.
void from_json(const nlohmann::json& j, ProviderUSAirQualityIndex& index);

} // namespace tallyvane
