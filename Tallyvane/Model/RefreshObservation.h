#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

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

// The journal's time form: "2026-12-12T17:05:09Z", always UTC, whole seconds.
std::string journalTimeText(Date date);

void from_json(const nlohmann::json& j, RefreshObservation& observation);

} // namespace tallyvane
