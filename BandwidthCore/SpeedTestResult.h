#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// One speed test; the speed-test history file holds an array of them.
struct SpeedTestResult {
    std::string id; // canonical upper-case UUID, made when the test finishes
    Date timestamp;
    double downloadMbps = 0; // 10^6 bits per second
    double uploadMbps = 0;
    double latencyMs = 0; // idle round trip
    double jitterMs = 0;
    std::optional<double> packetLoss;
    std::string serverName; // what measured it: the test tool and interface
    std::string isp;
    std::optional<std::string> resultURL;

    bool operator==(const SpeedTestResult&) const = default;
};

// Absent optionals are left out.
void to_json(nlohmann::json& j, const SpeedTestResult& result);
// Every member but "packetLoss" and "resultURL" is required (null reads as absent); an "id" that
// is no UUID fails.
void from_json(const nlohmann::json& j, SpeedTestResult& result);

} // namespace tallyvane

template <> struct std::hash<tallyvane::SpeedTestResult> {
    std::size_t operator()(const tallyvane::SpeedTestResult& result) const;
};
