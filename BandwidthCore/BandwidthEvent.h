#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// One entry of the network event log: "Interfaces", "Sleep", "Wake" or "Connectivity".
struct BandwidthEvent {
    Date time;
    std::string kind;
    std::string detail;

    bool operator==(const BandwidthEvent&) const = default;
};

// Stored as {"time": seconds since 2001, "kind", "detail"}, all three required.
void to_json(nlohmann::json& j, const BandwidthEvent& event);
void from_json(const nlohmann::json& j, BandwidthEvent& event);

} // namespace tallyvane
