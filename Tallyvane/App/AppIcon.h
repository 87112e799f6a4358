#pragma once

#include <QIcon>

#include "Platform/Linux/ApplicationId.h"

namespace tallyvane::AppIcon {

// The name of the program's desktop entry and of its icon in the icon theme.
inline constexpr const char* kDesktopName = kApplicationId;

// The program's own icon (desktop/tallyvane.svg, compiled in), drawn at the size asked for when asked
// (it offers the usual sizes from 16 to 256 px), so the window, the setup assistant and the task bar
// show it whether or not the program was installed.
QIcon icon();

} // namespace tallyvane::AppIcon
