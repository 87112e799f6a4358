#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// One process identity's traffic in one minute (one hour once compacted).
struct ActivityBucket {
    Date minute;
    std::string id; // "pid:name", as ProcessTraffic::id
    std::string name;
    std::int32_t pid = 0;
    std::int64_t download = 0; // bytes
    std::int64_t upload = 0;

    bool operator==(const ActivityBucket&) const = default;
};

void to_json(nlohmann::json& j, const ActivityBucket& bucket);
void from_json(const nlohmann::json& j, ActivityBucket& bucket);

} // namespace tallyvane
