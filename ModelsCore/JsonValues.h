#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tallyvane::JsonValues {

// The member as a finite JSON number (Booleans are no numbers); none when missing or anything else.
std::optional<double> finiteNumber(const nlohmann::json& object, std::string_view key);
// The value as a finite JSON number; none for anything else.
std::optional<double> finiteNumber(const nlohmann::json& value);
// The member as a text; none when missing or anything else.
std::optional<std::string> text(const nlohmann::json& object, std::string_view key);
// The member when it is an object; null otherwise.
const nlohmann::json* object(const nlohmann::json& object, std::string_view key);

} // namespace tallyvane::JsonValues
