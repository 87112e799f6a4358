#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "WeatherCore/WeatherRequestLedger.h"

namespace tallyvane {

// One body the global model client stored, served only while now is before `expires`.
struct GlobalResponse {
    std::string data; // exactly as received
    Date receivedAt {};
    Date expires {};

    bool operator==(const GlobalResponse&) const = default;
};

// Everything the global model client keeps between runs, "global-weather.json".
struct GlobalCache {
    std::map<std::string, GlobalResponse> responses; // by the request URL's text, as built
    WeatherRequestLedger ledger;
    // Per host the end of its current or last cool-down; a past time no longer blocks.
    std::map<std::string, Date> retryAfter;

    bool operator==(const GlobalCache&) const = default;
};

void to_json(nlohmann::json& j, const GlobalResponse& response);
// "data" (Base64), "receivedAt" and "expires" are required.
void from_json(const nlohmann::json& j, GlobalResponse& response);
void to_json(nlohmann::json& j, const GlobalCache& cache);
// All three keys are required: a partial file loads as nothing.
void from_json(const nlohmann::json& j, GlobalCache& cache);

} // namespace tallyvane
