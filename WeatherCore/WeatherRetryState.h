#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// The weather client's cool-downs: no request to a host, or for a URL, before the instant.
struct WeatherRetryState {
    std::map<std::string, Date> hosts {};
    std::map<std::string, Date> urls {};

    bool operator==(const WeatherRetryState&) const = default;

    // Drops every entry whose instant is not after now.
    void prune(Date now);
};

// Keeps the entries with now < instant <= now + horizon (the air-quality schedule rule).
void pruneToHorizon(std::map<std::string, Date>& entries, Date now, Seconds horizon);

void to_json(nlohmann::json& j, const WeatherRetryState& state);
// Both members are required.
void from_json(const nlohmann::json& j, WeatherRetryState& state);

} // namespace tallyvane
