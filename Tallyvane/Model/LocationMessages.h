#pragma once

#include <string>
#include <string_view>

// The current-location lookup's messages that depend on where they are shown.
namespace tallyvane::LocationMessages {

// No position came in time: the Locations tab shows it beside its Update button.
inline constexpr std::string_view timedOut = "Location is taking too long. Try Update again or search for a city.";

// The message as a view without an Update button beside it says it: the time-out asks to try again.
inline std::string withoutUpdateButton(std::string message)
{
    if (message == timedOut)
        return "Location is taking too long. Try again or search for a city.";
    return message;
}

} // namespace tallyvane::LocationMessages
