#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ModelsCore/ClaudeReading.h"

namespace tallyvane::ClaudeParser {

// A member name kept as it is in a shape report: [A-Za-z_]{1,60}; anything else could carry data.
bool isShapeName(const std::string& name);

// The window names Claude Code is known to report.
const std::set<std::string>& knownWindows();

// The windows of a "get_usage" payload: the top-level windows of "rate_limits" by ascending name,
// then its "model_scoped" windows in list order. Throws MeterError::unavailable("Claude has not
// returned its quota yet.") / ("Claude quota is unavailable.") or MeterError::invalid("Claude quota
// window" / "Claude utilization" / "Claude model window").
std::vector<ClaudeWindow> windows(const nlohmann::json& payload);

// Appends the window `object` under `period`; throws MeterError::invalid("Claude utilization")
// unless its "utilization" is a finite number from 0 to 100.
void appendWindow(const std::string& period, const nlohmann::json& object, std::vector<ClaudeWindow>& list);

// The members of "rate_limits" the account-activity parser reads.
const std::set<std::string>& analysisKeys();
// Records the kind of one "rate_limits" member in `shape` (names outside [A-Za-z_]{1,60} as "other").
void quotaShape(std::map<std::string, std::string>& shape, const std::string& name, const nlohmann::json& value);
// The "rate_limits" object restricted to analysisKeys(), values untouched.
nlohmann::json analysisSubset(const nlohmann::json& rateLimits);

} // namespace tallyvane::ClaudeParser
