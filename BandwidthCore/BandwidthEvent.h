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

    // The events table's row identity: the seconds since 1970 of `time` in the shortest text that
    // reads back exactly, always with a point ("1700000000.0"), followed directly by `kind`.
    std::string id() const;

    bool operator==(const BandwidthEvent&) const = default;
};

// Stored as {"time": seconds since 2001, "kind", "detail"}, all three required.
void to_json(nlohmann::json& j, const BandwidthEvent& event);
void from_json(const nlohmann::json& j, BandwidthEvent& event);

} // namespace tallyvane
