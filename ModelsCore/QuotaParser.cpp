/*
 * Turns the rate-limit answer of the app server into buckets, each with one or two checked
 * windows. parse() picks the source object and collects its limits by id, bucket() gathers the
 * windows of one limit, and window() checks the numbers. A defect at any level throws out of the
 * whole chain, so the caller gets a complete list or none.
 */
#include "ModelsCore/QuotaParser.h"

#include <cmath>
#include <map>

#include "MeterCore/JsonGuard.h"
#include "ModelsCore/JsonValues.h"

namespace tallyvane::QuotaParser {

namespace {

using nlohmann::json;

QuotaWindow window(const std::string& kind, const json& value)
{
    if (!value.is_object())
        throw CodexFailure::malformed();
    const auto used = JsonValues::finiteNumber(value, "usedPercent");
    if (!used || *used < 0 || *used > 100)
        throw CodexFailure::malformed();
    // The presence of "windowDurationMins" decides, not its value: when it is there but unusable,
    // "window_minutes" is not tried.
    const auto minutes = JsonValues::finiteNumber(
        value, value.contains("windowDurationMins") ? "windowDurationMins" : "window_minutes");
    // Whole minutes from 1 to 999,999 pass, which keeps the integer conversion below exact; 300.5
    // is refused because it truncates to 300.
    if (!minutes || *minutes <= 0 || *minutes >= 1'000'000 || std::trunc(*minutes) != *minutes)
        throw CodexFailure::malformed();
    std::optional<double> reset;
    // A missing or null reset is allowed and stays empty, but one that is present must be a number
    // in range.
    if (const auto found = value.find("resetsAt"); found != value.end() && !found->is_null()) {
        reset = JsonValues::finiteNumber(value, "resetsAt");
        if (!reset || *reset <= 0 || *reset >= 1e11)
            throw CodexFailure::malformed();
    }
    return { kind, *used, std::int64_t(*minutes), reset };
}

QuotaBucket bucket(const std::string& id, const json& limit)
{
    QuotaBucket result { id, {} };
    // The windows keep this order, primary first. Either may be missing or null, but not both.
    for (const char* name : { "primary", "secondary" })
        if (const auto found = limit.find(name); found != limit.end() && !found->is_null())
            result.windows.push_back(window(name, *found));
    if (result.windows.empty())
        throw CodexFailure::malformed();
    return result;
}

} // namespace

std::vector<QuotaBucket> parse(std::string_view bytes)
{
    const auto document = parseGuarded(bytes);
    if (!document.is_object())
        throw CodexFailure::malformed();
    // The pointers lead into document, which has to outlive this map.
    std::map<std::string, const json*> limits; // sorted by id
    const auto byId = document.find("rateLimitsByLimitId");
    const auto single = document.find("rateLimits");
    // An empty or non-object "rateLimitsByLimitId" falls back to "rateLimits"; a filled one is
    // used even if both are there.
    if (byId != document.end() && byId->is_object() && !byId->empty()) {
        for (const auto& [key, limit] : byId->items()) {
            if (!limit.is_object())
                throw CodexFailure::malformed();
            const auto limitID = limit.find("limitId");
            // A text "limitId" has to repeat its key; a missing or non-text one is accepted.
            if (limitID != limit.end() && limitID->is_string() && *limitID != key)
                throw CodexFailure::malformed();
            limits[key] = &limit;
        }
    } else if (single != document.end() && single->is_object()) {
        const auto limitID = single->find("limitId");
        limits[limitID != single->end() && limitID->is_string() ? limitID->get<std::string>() : "codex"] = &*single;
    } else {
        throw CodexFailure::malformed();
    }
    std::vector<QuotaBucket> buckets;
    for (const auto& [id, limit] : limits)
        buckets.push_back(bucket(id, *limit));
    return buckets;
}

} // namespace tallyvane::QuotaParser
