#pragma once

#include <functional>

#include "Tallyvane/Model/MeterWindowCommand.h"

namespace tallyvane {

// What a page of the main window offers to the window's Refresh and Export commands. A page built
// with the defaults offers neither.
struct MeterPageActions {
    std::function<void()> refresh;
    bool canRefresh = true;
    std::function<void()> exportCSV;
    bool canExport = true;

    // The window flags the menu enables its items from.
    bool windowCanRefresh() const { return refresh && canRefresh; }
    bool windowCanExport() const { return exportCSV && canExport; }

    // Runs the page's action for a command when it is present and allowed now; a command that
    // arrives while its action is disabled is dropped. Returns whether an action ran.
    bool handle(MeterWindowCommand command) const;
};

} // namespace tallyvane
