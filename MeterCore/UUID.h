#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallyvane {

// A new random (version 4) UUID in its canonical 36-character upper-case text.
std::string newUUID();

// The 8-4-4-4-12 hexadecimal form in upper case; no value for anything else.
std::optional<std::string> canonicalUUID(std::string_view text);

} // namespace tallyvane
