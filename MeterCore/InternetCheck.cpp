/*
 * Converts a connectivity check to and from a JSON object, with strict reading.
 */
#include "MeterCore/InternetCheck.h"

#include "MeterCore/JsonFields.h"

namespace tallyvane {

void to_json(nlohmann::json& j, const InternetCheck& check)
{
    j = nlohmann::json { { "time", check.time }, { "milliseconds", check.milliseconds }, { "success", check.success } };
}

void from_json(const nlohmann::json& j, InternetCheck& check)
{
    using json_fields::required;
    check.time = required<Date>(j, "time");
    // Bounded as a duration; a throw here leaves `time` already overwritten in `check`.
    check.milliseconds = json_fields::requiredTotal<double>(j, "milliseconds", json_fields::Total::duration);
    check.success = required<bool>(j, "success");
}

} // namespace tallyvane
