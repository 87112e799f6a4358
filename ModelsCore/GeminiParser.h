#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ModelsCore/GeminiReading.h"

namespace tallyvane::GeminiParser {

// The two windows ("fiveHour", "weekly") of the web application's batch answer for the usage
// request "jSf9Qc", read from the answer's JSON lines. Throws ProbeError::signIn() when the answer
// reports a missing sign-in, ProbeError::schema("Gemini windows") for a defective window and
// ProbeError::schema("Gemini windows missing") when either window is absent.
std::vector<WindowReading> parse(std::string_view text);

// Appends every response entry (an array whose element 0 is "wrb.fr") found in arrays of `value`.
void collectEntries(const nlohmann::json& value, std::vector<const nlohmann::json*>& entries);

} // namespace tallyvane::GeminiParser
