/*
 * Converts a weather alert to and from JSON, filling the alert member by member on reading, so a
 * failure part way leaves the earlier members already assigned.
 */
#include "WeatherCore/PublicWeatherAlert.h"

#include "MeterCore/JsonFields.h"
#include "MeterCore/UUID.h"

namespace tallyvane {

using namespace json_fields;

void to_json(nlohmann::json& j, const PublicWeatherAlert& alert)
{
    j = { { "id", alert.id }, { "title", alert.title }, { "summary", alert.summary }, { "severity", alert.severity },
        { "effective", alert.effective }, { "expires", alert.expires } };
    putOptional(j, "url", alert.url);
}

void from_json(const nlohmann::json& j, PublicWeatherAlert& alert)
{
    // The canonical form is stored rather than the text as read, so the same UUID in lower and
    // upper case ends up as equal ids.
    const auto id = canonicalUUID(required<std::string>(j, "id"));
    if (!id)
        fail(j, "alert id is no UUID");
    alert.id = *id;
    alert.title = required<std::string>(j, "title");
    alert.summary = required<std::string>(j, "summary");
    alert.severity = required<std::string>(j, "severity");
    alert.effective = required<Date>(j, "effective");
    alert.expires = required<Date>(j, "expires");
    alert.url = optional<std::string>(j, "url");
}

} // namespace tallyvane
