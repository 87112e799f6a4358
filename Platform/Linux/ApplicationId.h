#pragma once

namespace tallyvane {

// The program's application id: the name of its desktop entry, its icon in the icon theme and its
// login item, and the identifier the self-check reports.
inline constexpr const char* kApplicationId = "tallyvane";

} // namespace tallyvane
