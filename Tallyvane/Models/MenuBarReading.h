#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "MeterCore/Date.h"
#include "ModelsCore/UsageRecords.h"

namespace tallyvane {

// The models item's panel reading at one moment: the overall status, the warnings of Codex,
// Claude and Gemini, and the text ("Cl 42%  C! 91%").
struct MenuBarReading {
    UsageStatus status = UsageStatus::unknown;
    std::array<bool, 3> warnings {};
    std::string items;

    bool operator==(const MenuBarReading&) const = default;
};

// What of one kind's panel figures changes with the moment alone; the rest follows the store's
// content. A reading is fresh while younger than twice the models interval and stale once older
// (exactly twice is neither).
struct MenuBarTimes {
    std::optional<Date> observed; // of a confirmed reading
    double interval = 0; // the models refresh interval, in seconds
    // The window judged for pace, where the pace warning applies to the kind.
    std::optional<RateLimitWindow> pace;

    bool isFresh(Date now) const;
    bool isStale(Date now) const;
    // Fresh and used ahead of the window's pace.
    bool isAheadOfPace(Date now) const;
    // The three answers as bits: the kind's figures are alike at two moments with equal bits.
    std::uint8_t at(Date now) const;
};

} // namespace tallyvane
