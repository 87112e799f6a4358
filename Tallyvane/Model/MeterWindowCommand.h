#pragma once

namespace tallyvane {

// What the main menu asks the main window's current page to do.
enum class MeterWindowCommand { refresh, exportSelection, toggleSidebar };

} // namespace tallyvane
