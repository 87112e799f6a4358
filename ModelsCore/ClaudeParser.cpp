/*
 * Turns a Claude Code quota payload into a checked list of windows, and reduces its "rate_limits"
 * object to a report of kinds or to a subset. windows() first takes the top-level members, then
 * the per-model list, and passes both through appendWindow(), so one percentage rule holds for all
 * of them. A window that breaks that rule throws and the whole reading is lost. The functions keep
 * no state between calls apart from two constant name sets.
 */
#include "ModelsCore/ClaudeParser.h"

#include <algorithm>
#include <cmath>

#include "MeterCore/MeterError.h"

namespace tallyvane::ClaudeParser {

namespace {

// Lets a window with an unknown name through: one of the two fields is enough, so {"resets_at":
// null} counts as a window and then fails in appendWindow() for want of a percentage.
bool looksLikeWindow(const nlohmann::json& value)
{
    return value.is_object() && (value.contains("utilization") || value.contains("resets_at"));
}

} // namespace

bool isShapeName(const std::string& name)
{
    // The limit counts bytes: 60 pass, 61 do not. Digits are refused below, so "seven_day_2" is no
    // shape name.
    if (name.empty() || name.size() > 60)
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

const std::set<std::string>& knownWindows()
{
    static const std::set<std::string> names { "five_hour", "seven_day", "seven_day_opus", "seven_day_sonnet",
        "seven_day_oauth_apps", "seven_day_cowork" };
    return names;
}

const std::set<std::string>& analysisKeys()
{
    static const std::set<std::string> names { "seven_day_breakdown", "weekly_scoped_shares", "model_scoped",
        "extra_usage", "spend", "limits" };
    return names;
}

void appendWindow(const std::string& period, const nlohmann::json& object, std::vector<ClaudeWindow>& list)
{
    const auto utilization = object.find("utilization");
    if (utilization == object.end() || !utilization->is_number())
        throw MeterError::invalid("Claude utilization");
    const double used = utilization->get<double>();
    // NaN is neither below 0 nor above 100, so it needs the finite check. Both ends are allowed:
    // 100 passes, 100.5 throws.
    if (!std::isfinite(used) || used < 0 || used > 100)
        throw MeterError::invalid("Claude utilization");
    const auto resets = object.find("resets_at");
    std::optional<std::string> resetText;
    // A missing or non-text reset time leaves the field empty and does not reject the window.
    if (resets != object.end() && resets->is_string())
        resetText = resets->get<std::string>();
    list.push_back({ period, used, resetText });
}

std::vector<ClaudeWindow> windows(const nlohmann::json& payload)
{
    const auto available = payload.find("rate_limits_available");
    const auto limits = payload.find("rate_limits");
    // The flag must be the JSON boolean true; the text "true" or the number 1 counts as not
    // available.
    if (available == payload.end() || *available != true || limits == payload.end() || !limits->is_object())
        throw MeterError::unavailable("Claude has not returned its quota yet.");
    std::vector<ClaudeWindow> result;
    // nlohmann keeps object members sorted by name in byte order.
    for (const auto& [name, value] : limits->items()) {
        // Nulls go before the kind check below, so a known window sent as null is passed over and
        // does not throw. "model_scoped" is read after this loop.
        if (name == "extra_usage" || name == "model_scoped" || value.is_null())
            continue;
        // With the check below, "five_hour": 7 throws because the name is known, while an unknown
        // "abc": 7 is ignored.
        if (!knownWindows().contains(name) && !looksLikeWindow(value))
            continue;
        if (!value.is_object())
            throw MeterError::invalid("Claude quota window");
        appendWindow(name, value, result);
    }
    const auto scoped = limits->find("model_scoped");
    // One element that is not an object makes the whole list ignored, whereas an object without a
    // text "display_name" throws.
    if (scoped != limits->end() && scoped->is_array()
        && std::all_of(scoped->begin(), scoped->end(), [](const auto& element) { return element.is_object(); })) {
        for (const auto& element : *scoped) {
            const auto name = element.find("display_name");
            if (name == element.end() || !name->is_string())
                throw MeterError::invalid("Claude model window");
            appendWindow("model:" + name->get<std::string>(), element, result);
        }
    }
    if (result.empty())
        throw MeterError::unavailable("Claude quota is unavailable.");
    return result;
}

void quotaShape(std::map<std::string, std::string>& shape, const std::string& name, const nlohmann::json& value)
{
    std::string description;
    if (value.is_object()) {
        description = "object: ";
        bool first = true;
        for (const auto& [member, ignored] : value.items()) {
            // Unfit names are left out without a trace and values are never written: {"limit": 1,
            // "a-b": 2} gives "object: limit".
            if (!isShapeName(member))
                continue;
            description += (first ? "" : ",") + member;
            first = false;
        }
    } else if (value.is_null()) {
        description = "null";
    } else if (value.is_array()) {
        description = "array";
    } else if (value.is_string()) {
        description = "string";
    } else if (value.is_number() || value.is_boolean()) {
        description = "number or boolean";
    } else {
        description = "other";
    }
    // Unfit names share the one key "other", so the last one recorded replaces those before it.
    shape[isShapeName(name) ? name : "other"] = description;
}

nlohmann::json analysisSubset(const nlohmann::json& rateLimits)
{
    auto subset = nlohmann::json::object();
    for (const auto& key : analysisKeys())
        if (const auto found = rateLimits.find(key); found != rateLimits.end())
            subset[key] = *found;
    return subset;
}

} // namespace tallyvane::ClaudeParser
