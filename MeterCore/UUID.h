#pragma once

#include <optional>
#include <string>
#include <string_view>

// Identifiers in the stored form the records use: 8-4-4-4-12 hexadecimal digits in upper case.
namespace tallyvane::UUID {

// A new random (version 4) identifier.
std::string random();

// The text in canonical upper case; no value for anything that is not such an identifier.
std::optional<std::string> canonical(std::string_view text);

} // namespace tallyvane::UUID
