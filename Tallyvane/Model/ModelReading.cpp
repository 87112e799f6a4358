/*
 * Converts usage windows and readings to and from JSON. A reading's windows pass through the
 * window converters, so a change to a window's members reaches stored readings as well.
 */
#include "Tallyvane/Model/ModelReading.h"

#include "BandwidthCore/JsonArrays.h"
#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const UsageWindow& window)
{
    // This assignment replaces whatever j held, so the optional members have to be added after it.
    j = { { "title", window.title }, { "used", window.used } };
    putOptional(j, "reset", window.reset);
    putOptional(j, "resetText", window.resetText);
}

void from_json(const nlohmann::json& j, UsageWindow& window)
{
    window.title = required<std::string>(j, "title");
    window.used = json_fields::requiredTotal<double>(j, "used", json_fields::Total::percent);
    window.reset = optional<Date>(j, "reset");
    window.resetText = optional<std::string>(j, "resetText");
}

void to_json(nlohmann::json& j, const ModelReading& reading)
{
    j = { { "windows", reading.windows }, { "readAt", reading.readAt }, { "confirmed", reading.confirmed } };
    putOptional(j, "observed", reading.observed);
}

void from_json(const nlohmann::json& j, ModelReading& reading)
{
    reading.windows = json_arrays::decodeArray<UsageWindow>(json_arrays::requiredArray(j, "windows"));
    // Optional because an unconfirmed reading with no earlier one has no observed time, while
    // readAt is set on every reading and therefore required.
    reading.observed = optional<Date>(j, "observed");
    reading.readAt = required<Date>(j, "readAt");
    reading.confirmed = required<bool>(j, "confirmed");
}

} // namespace tallyvane
