#include "Tallyvane/Model/RefreshObservation.h"

#include <charconv>

#include <simdjson.h>

#include "MeterCore/Dates.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane {

std::string RefreshObservation::id() const
{
    char digits[32];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), unixSeconds(time)).ptr;
    return std::string(digits, end) + ":" + provider.value_or("") + ":" + event;
}

std::optional<RefreshObservation> decodeJournalLine(std::string_view line, std::size_t padded)
{
    using namespace simdjson;
    // One parser per thread: the journal loads on the main thread, tests may load elsewhere.
    static thread_local ondemand::parser parser;
    // The decoder skips what it does not read without a depth limit; hold our own file to the rule
    // every other document meets.
    if (!nestsWithin(line, kMaxJsonDepth))
        return std::nullopt;
    try {
        ondemand::document document = parser.iterate(padded_string_view(line.data(), line.size(), padded));
        std::optional<std::string_view> time;
        std::optional<std::string> event;
        RefreshObservation observation;
        ondemand::object object = document.get_object();
        for (auto field : object) {
            const std::string_view key = field.unescaped_key();
            ondemand::value value = field.value();
            const bool null = value.is_null();
            if (key == "time")
                time = value.get_string().value();
            else if (key == "event")
                event = std::string(value.get_string().value());
            else if (key == "provider")
                observation.provider = null ? std::nullopt : std::optional(std::string(value.get_string().value()));
            else if (key == "confirmed")
                observation.confirmed = null ? std::nullopt : std::optional(value.get_bool().value());
            else if (key == "durationSeconds")
                observation.durationSeconds = null ? std::nullopt : std::optional(value.get_double().value());
        }
        // A token after the object (a second object on the line) is not a journal line either.
        if (!time || !event || document.current_location().error() == SUCCESS)
            return std::nullopt;
        // The journal writes whole seconds only; a fraction means the line is not ours.
        const auto parsed = time->find('.') == std::string_view::npos ? Dates::parse(*time) : std::nullopt;
        if (!parsed)
            return std::nullopt;
        observation.time = *parsed;
        observation.event = std::move(*event);
        return observation;
    } catch (const simdjson_error&) {
        return std::nullopt;
    }
}

} // namespace tallyvane
