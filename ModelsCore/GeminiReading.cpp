/*
 * Converts readings to and from JSON and builds the probe errors with their sentences. The JSON
 * library finds these to_json and from_json functions through the types' namespace, so converting
 * a reading also converts its provider and its windows. The keys of each pair must stay the same
 * on both sides, or what was written can no longer be read.
 */
#include "ModelsCore/GeminiReading.h"

#include <fmt/format.h>

#include "MeterCore/JsonFields.h"

namespace tallyvane {

void to_json(nlohmann::json& json, Provider)
{
    json = "gemini";
}

void from_json(const nlohmann::json& json, Provider& provider)
{
    if (json_fields::strictGet<std::string>(json) != "gemini")
        json_fields::fail(json, "unknown provider");
    provider = Provider::gemini;
}

void to_json(nlohmann::json& json, const WindowReading& window)
{
    json = { { "period", window.period }, { "usedPercent", window.usedPercent } };
    // Handled apart from the required fields because a window may have no reset; from_json reads
    // it as optional in turn.
    json_fields::putOptional(json, "reset", window.reset);
}

void from_json(const nlohmann::json& json, WindowReading& window)
{
    window.period = json_fields::required<std::string>(json, "period");
    window.usedPercent = json_fields::required<double>(json, "usedPercent");
    window.reset = json_fields::optional<Date>(json, "reset");
}

void to_json(nlohmann::json& json, const Reading& reading)
{
    json = { { "provider", reading.provider }, { "windows", reading.windows }, { "observed", reading.observed } };
}

void from_json(const nlohmann::json& json, Reading& reading)
{
    reading.provider = json_fields::required<Provider>(json, "provider");
    reading.windows = json_fields::required<std::vector<WindowReading>>(json, "windows");
    reading.observed = json_fields::required<Date>(json, "observed");
}

// The sentence becomes what(), which GeminiConnectionMonitor passes on as the text of its `failed`
// state.
ProbeError::ProbeError(Kind kind, const std::string& sentence)
    : std::runtime_error(sentence)
    , m_kind(kind)
{
}

// The detail ends up in parentheses: "Gemini windows" gives "Website response changed or
// unrecognized (Gemini windows)."
ProbeError ProbeError::schema(const std::string& detail)
{
    return { Kind::schema, "Website response changed or unrecognized (" + detail + ")." };
}
ProbeError ProbeError::http(long status)
{
    return { Kind::http, fmt::format("Provider returned HTTP {}.", status) };
}
ProbeError ProbeError::network(std::int64_t code)
{
    return { Kind::network, fmt::format("Network request failed (code {}).", code) };
}
ProbeError ProbeError::signIn()
{
    return { Kind::signIn, "Sign-in is missing, expired or rejected." };
}
ProbeError ProbeError::deadline()
{
    return { Kind::deadline, "Request deadline exceeded." };
}

} // namespace tallyvane
