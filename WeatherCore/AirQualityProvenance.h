#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// Which run of a gridded air-quality model, and which grid cell, a reading comes from.
struct AirQualityProvenance {
    std::string source {}; // model identifier; only "cams_global" can be current
    Date modelRunAt {};
    Date modelAvailableAt {};
    Date modelModifiedAt {};
    Date modelEndAt {};
    double gridLatitude = 0;
    double gridLongitude = 0;

    bool operator==(const AirQualityProvenance&) const = default;

    // Whether the run is still the model's current one at `now` (a 00:00 or 12:00 UTC run of
    // "cams_global" at most a day old, published and modified recently, still covering now).
    bool isCurrent(Date now) const;
};

void to_json(nlohmann::json& j, const AirQualityProvenance& provenance);
// All seven members are required.
void from_json(const nlohmann::json& j, AirQualityProvenance& provenance);

} // namespace tallyvane
