#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Tallyvane/Model/MeterWindowCommand.h"

namespace tallyvane {

// What a page of the main window offers to the window's Refresh and Export commands, and the one
// button of its own it may place first in the window's toolbar. A page built with the defaults
// offers none of them.
struct MeterPageActions {
    // A page's own toolbar button; its title follows the page's state, so the page publishes its
    // actions again whenever the title changes.
    struct Primary {
        std::string title;
        std::function<void()> trigger;
    };

    std::function<void()> refresh;
    bool canRefresh = true;
    std::function<void()> exportCSV;
    bool canExport = true;
    std::optional<Primary> primary = std::nullopt;

    // The window flags the menu enables its items from.
    bool windowCanRefresh() const { return refresh && canRefresh; }
    bool windowCanExport() const { return exportCSV && canExport; }

    // Runs the page's action for a command when it is present and allowed now; a command that
    // arrives while its action is disabled is dropped. Returns whether an action ran.
    bool handle(MeterWindowCommand command) const;
};

} // namespace tallyvane
