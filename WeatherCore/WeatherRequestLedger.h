#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// The start times of request attempts per host over the last day: the daily budget of the public
// model servers counts attempts, not successes.
struct WeatherRequestLedger {
    // A host, once entered, keeps its entry even when its list becomes empty.
    std::map<std::string, std::vector<Date>> attempts;

    // Drops every host's attempts that are a day old or older (later ones stay, also those ahead
    // of now), then records `now` for the host when it has fewer than `limit` attempts left;
    // otherwise throws MeterError::unavailable with the budget sentence and records nothing.
    void reserve(const std::string& host, Date now, std::int64_t limit);

    bool operator==(const WeatherRequestLedger&) const = default;
};

void to_json(nlohmann::json& j, const WeatherRequestLedger& ledger);
// "attempts" is required.
void from_json(const nlohmann::json& j, WeatherRequestLedger& ledger);

} // namespace tallyvane
