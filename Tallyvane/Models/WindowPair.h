#pragma once

#include <optional>
#include <string_view>

#include "Tallyvane/Model/ModelReading.h"

namespace tallyvane {

// A reading's five-hour and seven-day windows as the store picks them: the first window whose
// title contains "5 hours", and the first whose title contains "7 days" or "1 week". Plain
// case-sensitive substring tests: a window titled exactly "5-hour" or "Weekly" is neither.
struct WindowPair {
    std::optional<UsageWindow> fiveHour;
    std::optional<UsageWindow> sevenDay;

    static bool isFiveHourTitle(std::string_view title);
    static bool isSevenDayTitle(std::string_view title);
    // Neither window without a reading.
    static WindowPair of(const ModelReading* reading);

    bool operator==(const WindowPair&) const = default;
};

} // namespace tallyvane
