#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tallyvane {

// How the system item draws its figures; stored as its raw text.
enum class SystemMenuStyle { compact, graph, numbers };

namespace SystemMenuStyles {

inline constexpr std::array<SystemMenuStyle, 3> all { SystemMenuStyle::compact, SystemMenuStyle::graph,
    SystemMenuStyle::numbers };

std::string_view rawValue(SystemMenuStyle style);
std::optional<SystemMenuStyle> fromRawValue(std::string_view text);
std::string_view title(SystemMenuStyle style);
std::string_view detail(SystemMenuStyle style);

} // namespace SystemMenuStyles

} // namespace tallyvane
