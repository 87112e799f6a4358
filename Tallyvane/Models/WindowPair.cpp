/*
 * Picks a reading's five-hour and seven-day windows in one pass over its list, with two
 * independent title tests, so a title that passes both fills both fields.
 */
#include "Tallyvane/Models/WindowPair.h"

namespace tallyvane {

bool WindowPair::isFiveHourTitle(std::string_view title)
{
    return title.find("5 hours") != std::string_view::npos;
}

bool WindowPair::isSevenDayTitle(std::string_view title)
{
    return title.find("7 days") != std::string_view::npos || title.find("1 week") != std::string_view::npos;
}

WindowPair WindowPair::of(const ModelReading* reading)
{
    WindowPair pair;
    if (!reading)
        return pair;
    for (const auto& window : reading->windows) {
        // A filled field is not tested again, so later duplicates cannot replace it.
        if (!pair.fiveHour && isFiveHourTitle(window.title))
            pair.fiveHour = window;
        if (!pair.sevenDay && isSevenDayTitle(window.title))
            pair.sevenDay = window;
    }
    return pair;
}

} // namespace tallyvane
