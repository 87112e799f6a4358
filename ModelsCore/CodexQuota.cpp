/*
 * Converts Codex quota windows and buckets to and from JSON, and builds the failures of the native
 * helper. A bucket's JSON nests that of its windows, so a change to the window format changes the
 * bucket format as well. Each failure factory ties one kind to its sentence.
 */
#include "ModelsCore/CodexQuota.h"

#include <fmt/format.h>

#include "MeterCore/JsonFields.h"
#include "ModelsCore/InstalledTools.h"

namespace tallyvane {

void to_json(nlohmann::json& json, const QuotaWindow& window)
{
    json = { { "kind", window.kind }, { "usedPercent", window.usedPercent }, { "minutes", window.minutes } };
    json_fields::putOptional(json, "reset", window.reset);
}

void from_json(const nlohmann::json& json, QuotaWindow& window)
{
    window.kind = json_fields::required<std::string>(json, "kind");
    window.usedPercent = json_fields::required<double>(json, "usedPercent");
    window.minutes = json_fields::required<std::int64_t>(json, "minutes");
    window.reset = json_fields::optional<double>(json, "reset");
}

void to_json(nlohmann::json& json, const QuotaBucket& bucket)
{
    // The JSON library finds the conversion for each QuotaWindow by its namespace, so these
    // functions must stay in the namespace of the type.
    json = { { "id", bucket.id }, { "windows", bucket.windows } };
}

void from_json(const nlohmann::json& json, QuotaBucket& bucket)
{
    bucket.id = json_fields::required<std::string>(json, "id");
    bucket.windows = json_fields::required<std::vector<QuotaWindow>>(json, "windows");
}

// The sentence goes to the base class, so what() returns it. The code is 0 for every kind but rpc.
CodexFailure::CodexFailure(Kind kind, std::int64_t code, const std::string& sentence)
    : std::runtime_error(sentence)
    , m_kind(kind)
    , m_code(code)
{
}

CodexFailure CodexFailure::rpc(std::int64_t code)
{
    // The text carries only the number: -32601 gives "Native protocol error (code -32601)."
    return { Kind::rpc, code, fmt::format("Native protocol error (code {}).", code) };
}
CodexFailure CodexFailure::closed()
{
    return { Kind::closed, 0, "Native helper closed." };
}
CodexFailure CodexFailure::timeout()
{
    return { Kind::timeout, 0, "Native helper request timed out." };
}
CodexFailure CodexFailure::malformed()
{
    return { Kind::malformed, 0, "Unrecognized native protocol response." };
}
CodexFailure CodexFailure::notConnected()
{
    return { Kind::notConnected, 0, "No ChatGPT account connected in Tallyvane." };
}
CodexFailure CodexFailure::transport()
{
    return { Kind::transport, 0, "Native helper could not start or write its request." };
}
CodexFailure CodexFailure::helperMissing()
{
    return { Kind::helperMissing, 0,
        "Codex wasn't found on this computer. " + InstalledTools::installHint(InstalledTools::Tool::codex) };
}

} // namespace tallyvane
