/*
 * Gives a logged event its row identity and converts it to and from a JSON object of three
 * members.
 */
#include "BandwidthCore/BandwidthEvent.h"

#include "MeterCore/DateJson.h"
#include "MeterCore/JsonFields.h"
#include "MeterCore/Text.h"

namespace tallyvane {

std::string BandwidthEvent::id() const
{
    // The detail takes no part, so two events of one kind at the same time share an id.
    return Text::shortestDecimal(unixSeconds(time)) + kind;
}

void to_json(nlohmann::json& j, const BandwidthEvent& event)
{
    j = nlohmann::json { { "time", event.time }, { "kind", event.kind }, { "detail", event.detail } };
}

void from_json(const nlohmann::json& j, BandwidthEvent& event)
{
    using json_fields::required;
    event.time = required<Date>(j, "time");
    event.kind = required<std::string>(j, "kind");
    event.detail = required<std::string>(j, "detail");
}

} // namespace tallyvane
