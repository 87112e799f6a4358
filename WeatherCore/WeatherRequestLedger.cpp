/*
 * Keeps a rolling log of request times per host, turns a request down once the host's limit is
 * used up, and converts the log to and from JSON.
 */
#include "WeatherCore/WeatherRequestLedger.h"

#include <algorithm>

#include "MeterCore/JsonFields.h"
#include "MeterCore/MeterError.h"

namespace tallyvane {

namespace {
constexpr Seconds kWindow { 86'400 };
}

void WeatherRequestLedger::reserve(const std::string& host, Date now, std::int64_t limit)
{
    // Pruning comes before counting, so an attempt exactly 86,400 s old frees its slot at once.
    for (auto& [name, times] : attempts)
        std::erase_if(times, [&](Date t) { return !(now - t < kWindow); });
    // find, unlike operator[], adds no empty entry for an unknown host that is refused at a limit
    // of 0.
    const auto found = attempts.find(host);
    const auto used = found == attempts.end() ? 0 : static_cast<std::int64_t>(found->second.size());
    if (used >= limit)
        throw MeterError::unavailable(
            "Public weather request budget reached. Saved data remains available; requests resume automatically.");
    attempts[host].push_back(now);
}

void to_json(nlohmann::json& j, const WeatherRequestLedger& ledger)
{
    j = { { "attempts", ledger.attempts } };
}

void from_json(const nlohmann::json& j, WeatherRequestLedger& ledger)
{
    ledger.attempts = json_fields::requiredMap<std::vector<Date>>(j, "attempts");
}

} // namespace tallyvane
