#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

namespace tallyvane {

// One named allowance window of a reading; identified by its title.
struct UsageWindow {
    std::string title;
    double used = 0; // percent of the window's allowance, 0-100
    std::optional<Date> reset;
    std::optional<std::string> resetText;

    const std::string& id() const { return title; }
    bool operator==(const UsageWindow&) const = default;
};

// The latest reading of one model kind.
struct ModelReading {
    std::vector<UsageWindow> windows;
    std::optional<Date> observed; // when the figures were current at the source
    Date readAt; // when this program obtained them
    bool confirmed = false;

    bool operator==(const ModelReading&) const = default;
};

// The content of "models.json": kind text to its reading, member names taken as they stand.
using ModelReadings = std::map<std::string, ModelReading>;

void to_json(nlohmann::json& j, const UsageWindow& window);
void from_json(const nlohmann::json& j, UsageWindow& window);
void to_json(nlohmann::json& j, const ModelReading& reading);
void from_json(const nlohmann::json& j, ModelReading& reading);

} // namespace tallyvane
