/*
 * Converts a ClaudeWindow to and from JSON under the same three keys, asking for the period and
 * percentage on reading but not for the reset text, so both functions must change together.
 */
#include "ModelsCore/ClaudeReading.h"

#include "MeterCore/JsonFields.h"

namespace tallyvane {

void to_json(nlohmann::json& json, const ClaudeWindow& window)
{
    json = { { "period", window.period }, { "usedPercent", window.usedPercent } };
    json_fields::putOptional(json, "resetText", window.resetText);
}

void from_json(const nlohmann::json& json, ClaudeWindow& window)
{
    window.period = json_fields::required<std::string>(json, "period");
    window.usedPercent = json_fields::required<double>(json, "usedPercent");
    window.resetText = json_fields::optional<std::string>(json, "resetText");
}

} // namespace tallyvane
