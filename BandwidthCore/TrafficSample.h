#pragma once

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// Whole-machine throughput over the gap between two interface counter readings.
struct TrafficSample {
    Date time;
    double download = 0; // bytes per second
    double upload = 0;
    double downloadedBytes = 0; // bytes in the gap, whole numbers held as doubles
    double uploadedBytes = 0;

    Date id() const { return time; }
    bool operator==(const TrafficSample&) const = default;
};

void to_json(nlohmann::json& j, const TrafficSample& sample);
void from_json(const nlohmann::json& j, TrafficSample& sample);

} // namespace tallyvane
