/*
 * Runs the page's callback for a window command; the checks come first because calling an empty
 * std::function throws, and toggleSidebar is left to the caller.
 */
#include "Tallyvane/Window/MeterPageActions.h"

namespace tallyvane {

bool MeterPageActions::handle(MeterWindowCommand command) const
{
    switch (command) {
    case MeterWindowCommand::refresh:
        if (!windowCanRefresh())
            return false;
        refresh();
        return true;
    case MeterWindowCommand::exportSelection:
        if (!windowCanExport())
            return false;
        exportCSV();
        return true;
    case MeterWindowCommand::toggleSidebar:
        break;
    }
    return false;
}

} // namespace tallyvane
