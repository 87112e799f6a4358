#pragma once

#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/DateJson.h"

namespace tallyvane {

// The weather client's cool-downs: no request to a host, or for a URL, before the instant.
struct WeatherRetryState {
    std::map<std::string, Date> hosts {};
    std::map<std::string, Date> urls {};
    // The hosts among `hosts` whose cool-down only a failed connection set: a Refresh may lift
    // those, not one a server asked for.
    std::set<std::string> unreached {};

    bool operator==(const WeatherRetryState&) const = default;

    // Drops every entry whose instant is not after now, and the unreached hosts no longer cooling down.
    void prune(Date now);
};

// Keeps the entries with now < instant <= now + horizon (the air-quality schedule rule).
void pruneToHorizon(std::map<std::string, Date>& entries, Date now, Seconds horizon);

void to_json(nlohmann::json& j, const WeatherRetryState& state);
// The cool-downs are required; files written before unreached hosts were kept have none.
void from_json(const nlohmann::json& j, WeatherRetryState& state);

} // namespace tallyvane
