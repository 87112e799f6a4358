#pragma once

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// One timed connectivity check.
struct InternetCheck {
    Date time;
    double milliseconds = 0; // also for a failed check: the time until it failed
    bool success = false;

    Date id() const { return time; }
    bool operator==(const InternetCheck&) const = default;
};

void to_json(nlohmann::json& j, const InternetCheck& check);
void from_json(const nlohmann::json& j, InternetCheck& check);

} // namespace tallyvane
