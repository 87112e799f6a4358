#pragma once

#include <optional>
#include <string_view>

#include "Tallyvane/Model/MeterWindowCommand.h"

namespace tallyvane::WindowCommandText {

// "refresh", "export", "toggleSidebar".
std::string_view rawValue(MeterWindowCommand command);
// Exactly the three raw values; nothing for any other text.
std::optional<MeterWindowCommand> fromText(std::string_view text);

} // namespace tallyvane::WindowCommandText
