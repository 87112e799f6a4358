#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"

namespace tallyvane {

// One pass of the whole-machine sampler.
struct NativeSnapshot {
    Date time; // when the pass began; every value belongs to it
    std::map<std::string, double, std::less<>> values; // MetricKeys; a figure not read is absent
    std::optional<std::string> batteryState; // "Charging", "External power", "On battery"
    std::optional<std::string> volumeName;
    // The key families this pass refreshed: the consumer drops every stored key with one of these
    // prefixes before merging `values`, so a family that failed to read does not keep stale figures.
    std::vector<std::string> clearPrefixes;

    bool operator==(const NativeSnapshot&) const = default;
};

} // namespace tallyvane
