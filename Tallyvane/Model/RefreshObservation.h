#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/Date.h"
#include "MeterCore/Dates.h"

namespace tallyvane {

// One journalled refresh outcome. A whole journal line decodes as one: "time" is ISO 8601 text
// with whole seconds, other keys are ignored.
struct RefreshObservation {
    Date time;
    std::string event;
    std::optional<std::string> provider;
    std::optional<bool> confirmed;
    std::optional<double> durationSeconds;

    // Unix seconds in the shortest form, ":", provider (or nothing), ":", event.
    std::string id() const;
    bool operator==(const RefreshObservation&) const = default;
};

// Decodes one journal line: "time" and "event" required, "provider", "confirmed" and
// "durationSeconds" optional (null reads as absent), other keys ignored, a wrong type or anything
// after the object fails. `padded` must hold at least simdjson's padding of readable bytes beyond
// the line (the line's own buffer, allocated with room to spare).
std::optional<RefreshObservation> decodeJournalLine(std::string_view line, std::size_t padded);

} // namespace tallyvane
