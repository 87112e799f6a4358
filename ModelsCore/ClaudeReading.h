#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tallyvane {

// One Claude allowance window.
struct ClaudeWindow {
    // The window's key in the source ("five_hour", "seven_day"), or "model:" + a model's name.
    std::string period;
    double usedPercent = 0; // 0 to 100
    std::optional<std::string> resetText;

    bool operator==(const ClaudeWindow&) const = default;
};

void to_json(nlohmann::json& json, const ClaudeWindow& window);
void from_json(const nlohmann::json& json, ClaudeWindow& window);

// The windows of one Claude Code reading.
struct ClaudeReading {
    std::vector<ClaudeWindow> windows;
    // The tool's diagnostics showed it fetched the figures from the server during this reading.
    bool serverConfirmed = false;

    bool operator==(const ClaudeReading&) const = default;
};

} // namespace tallyvane
