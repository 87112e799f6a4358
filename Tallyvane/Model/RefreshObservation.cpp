#include "Tallyvane/Model/RefreshObservation.h"

#include <charconv>

#include <fmt/chrono.h>

#include "MeterCore/Dates.h"
#include "MeterCore/JsonFields.h"

namespace tallyvane {

using namespace json_fields;

std::string RefreshObservation::id() const
{
    char digits[32];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), unixSeconds(time)).ptr;
    return std::string(digits, end) + ":" + provider.value_or("") + ":" + event;
}

std::string journalTimeText(Date date)
{
    const auto whole = std::chrono::floor<std::chrono::seconds>(date);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", std::chrono::sys_seconds(whole.time_since_epoch()));
}

void from_json(const nlohmann::json& j, RefreshObservation& observation)
{
    const auto text = required<std::string>(j, "time");
    // The journal writes whole seconds only; a fraction means the line is not ours.
    const auto time = text.find('.') == std::string::npos ? Dates::parse(text) : std::nullopt;
    if (!time)
        fail(j, "expected an internet date-time with whole seconds");
    observation.time = *time;
    observation.event = required<std::string>(j, "event");
    observation.provider = optional<std::string>(j, "provider");
    observation.confirmed = optional<bool>(j, "confirmed");
    observation.durationSeconds = optional<double>(j, "durationSeconds");
}

} // namespace tallyvane
