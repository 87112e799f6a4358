/*
 * Converts the account-activity structs to and from JSON through the to_json and from_json hooks
 * of nlohmann::json, so a vector of days or shares converts through the pair of its element type.
 * Writers build an object from the fields that are always present and then add the optional ones.
 * Readers fill each struct by position, so their argument order has to follow the declaration
 * order in the header. Both halves of a pair must use the same key strings, or a stored value
 * can't be read back.
 */
#include "ModelsCore/AccountActivity.h"

#include <nlohmann/json.hpp>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

namespace jf = json_fields;
using nlohmann::json;

void to_json(json& j, const ReportedTokenDay& value)
{
    j = { { "dateKey", value.dateKey }, { "tokens", value.tokens } };
}

void from_json(const json& j, ReportedTokenDay& value)
{
    value = { jf::required<std::string>(j, "dateKey"), jf::required<std::int64_t>(j, "tokens") };
}

void to_json(json& j, const CodexAccountActivity& value)
{
    // This assignment replaces whatever j held, so it has to come before the optional members are
    // added.
    j = { { "fetchedAt", value.fetchedAt } };
    jf::putOptional(j, "days", value.days);
    jf::putOptional(j, "lifetimeTokens", value.lifetimeTokens);
}

void from_json(const json& j, CodexAccountActivity& value)
{
    value = { jf::required<Date>(j, "fetchedAt"), jf::optional<std::vector<ReportedTokenDay>>(j, "days"),
        jf::optional<std::int64_t>(j, "lifetimeTokens") };
}

void to_json(json& j, const CodexAllowanceDetails& value)
{
    j = { { "fetchedAt", value.fetchedAt } };
    jf::putOptional(j, "availableResets", value.availableResets);
    jf::putOptional(j, "plan", value.plan);
    jf::putOptional(j, "reachedLimit", value.reachedLimit);
}

void from_json(const json& j, CodexAllowanceDetails& value)
{
    // plan and reachedLimit have the same type; swapping them would still compile and silently
    // exchange their values.
    value = { jf::required<Date>(j, "fetchedAt"), jf::optional<std::int64_t>(j, "availableResets"),
        jf::optional<std::string>(j, "plan"), jf::optional<std::string>(j, "reachedLimit") };
}

void to_json(json& j, const ReportedUsageShare& value)
{
    j = { { "id", value.id }, { "name", value.name }, { "percent", value.percent } };
}

void from_json(const json& j, ReportedUsageShare& value)
{
    value = { jf::required<std::string>(j, "id"), jf::required<std::string>(j, "name"),
        jf::required<double>(j, "percent") };
}

void to_json(json& j, const ClaudeProductActivity& value)
{
    // The array keeps the vector's order, so shares sorted largest first stay sorted when read
    // back.
    j = { { "fetchedAt", value.fetchedAt }, { "asOf", value.asOf }, { "windowStartedAt", value.windowStartedAt },
        { "shares", value.shares }, { "serverConfirmed", value.serverConfirmed } };
}

void from_json(const json& j, ClaudeProductActivity& value)
{
    value
        = { jf::required<Date>(j, "fetchedAt"), jf::required<Date>(j, "asOf"), jf::required<Date>(j, "windowStartedAt"),
              jf::required<std::vector<ReportedUsageShare>>(j, "shares"), jf::required<bool>(j, "serverConfirmed") };
}

} // namespace tallyvane
