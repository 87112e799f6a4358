/*
 * Converts a provider attribution to and from JSON through the to_json and from_json functions
 * that nlohmann::json looks up by argument type.
 */
#include "WeatherCore/WeatherProviderAttribution.h"

#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const WeatherProviderAttribution& attribution)
{
    // This assignment replaces whatever j held, so the optional marks have to be added after it.
    j = { { "name", attribution.name }, { "legalURL", attribution.legalURL } };
    putOptional(j, "darkMarkURL", attribution.darkMarkURL);
    putOptional(j, "lightMarkURL", attribution.lightMarkURL);
}

void from_json(const nlohmann::json& j, WeatherProviderAttribution& attribution)
{
    attribution.name = required<std::string>(j, "name");
    attribution.legalURL = required<std::string>(j, "legalURL");
    attribution.darkMarkURL = optional<std::string>(j, "darkMarkURL");
    attribution.lightMarkURL = optional<std::string>(j, "lightMarkURL");
}

} // namespace tallyvane
