#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// Aggregate traffic of one UTC minute (seconds 60) or hour (3,600), and how much of it was seen.
struct TrafficBucket {
    Date start;
    std::int64_t seconds = 60;
    double download = 0; // bytes
    double upload = 0;
    double observedSeconds = 0;

    // "120.0:60": the start's seconds since 1970, always with a fraction, and the length.
    std::string id() const;
    bool operator==(const TrafficBucket&) const = default;
};

// A stored byte count as a volume: one below zero, or not a number, counts as nothing.
inline double countedBytes(double bytes)
{
    return bytes > 0 && bytes < HUGE_VAL ? bytes : 0;
}

void to_json(nlohmann::json& j, const TrafficBucket& bucket);
void from_json(const nlohmann::json& j, TrafficBucket& bucket);

} // namespace tallyvane
