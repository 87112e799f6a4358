#pragma once

#include <cstddef>
#include <functional>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// One point of the throughput chart, made from one traffic sample.
struct BandwidthRatePoint {
    Date timestamp;
    double downloadBps = 0;
    double uploadBps = 0;

    Date id() const { return timestamp; }
    bool operator==(const BandwidthRatePoint&) const = default;
};

void to_json(nlohmann::json& j, const BandwidthRatePoint& point);
// All three members are required.
void from_json(const nlohmann::json& j, BandwidthRatePoint& point);

} // namespace tallyvane

template <> struct std::hash<tallyvane::BandwidthRatePoint> {
    std::size_t operator()(const tallyvane::BandwidthRatePoint& point) const;
};
