/*
 * Converts window commands to their text and back, with the spellings kept in one place.
 */
#include "Tallyvane/Window/WindowCommandText.h"

namespace tallyvane::WindowCommandText {

std::string_view rawValue(MeterWindowCommand command)
{
    switch (command) {
    case MeterWindowCommand::refresh:
        return "refresh";
    case MeterWindowCommand::exportSelection:
        return "export";
    case MeterWindowCommand::toggleSidebar:
        // Leaves the switch for the final return, so every path returns a value.
        break;
    }
    return "toggleSidebar";
}

std::optional<MeterWindowCommand> fromText(std::string_view text)
{
    // A new command must be added to this list as well, or its text is not recognised.
    for (auto command :
        { MeterWindowCommand::refresh, MeterWindowCommand::exportSelection, MeterWindowCommand::toggleSidebar })
        if (rawValue(command) == text)
            return command;
    return std::nullopt;
}

} // namespace tallyvane::WindowCommandText
