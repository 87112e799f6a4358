/*
 * Converts the global model client's stored state to JSON and back. Bodies travel as Base64
 * because a JSON string must be valid UTF-8, which raw model bytes need not be. Each reader
 * requires the same keys that its writer emits, so both sides must change together.
 */
#include "WeatherCore/GlobalCache.h"

#include "MeterCore/JsonFields.h"
#include "WeatherCore/Base64.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const GlobalResponse& response)
{
    j = { { "data", Base64::encode(response.data) }, { "receivedAt", response.receivedAt },
        { "expires", response.expires } };
}

void from_json(const nlohmann::json& j, GlobalResponse& response)
{
    auto data = Base64::decode(required<std::string>(j, "data"));
    if (!data)
        fail(j, "data is no Base64");
    response.data = std::move(*data);
    // Fields are filled one after another, so a throw here leaves the data already replaced.
    response.receivedAt = required<Date>(j, "receivedAt");
    response.expires = required<Date>(j, "expires");
}

void to_json(nlohmann::json& j, const GlobalCache& cache)
{
    j = { { "responses", cache.responses }, { "ledger", cache.ledger }, { "retryAfter", cache.retryAfter } };
}

void from_json(const nlohmann::json& j, GlobalCache& cache)
{
    cache.responses = requiredMap<GlobalResponse>(j, "responses");
    cache.ledger = required<WeatherRequestLedger>(j, "ledger");
    cache.retryAfter = requiredMap<Date>(j, "retryAfter");
}

} // namespace tallyvane
