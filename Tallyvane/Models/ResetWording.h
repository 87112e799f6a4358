#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "ModelsCore/MenuBarChoices.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

// The longer reset sentences of the provider records: the calendar phrase of a reset, the pair of
// wordings a balance shows, and a provider's own reset sentence read back into a date.
namespace tallyvane::ModelTexts {

// "1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "21st".
std::string ordinalDayText(Date date, const ModelTimeFormat& format);
// "today at 3:45 PM" on the clock's day; else "on Monday 9th at 3:45 PM" one to six days after
// now's day, otherwise the abbreviated month: "on Mar 21st at 9:00 AM".
std::string absoluteResetPhrase(Date reset, Date now, const ModelTimeFormat& format, const Clock& clock);

struct ResetWordingPair {
    std::string detail;
    std::string help;
};
// Absolute: "Resets today at 3:45 PM" with "Resets in 3h 7m" (or "Reset due"); relative: the two
// swapped, or "Reset due" with "Expected reset …" once the reset is not ahead.
ResetWordingPair resetWordingPair(
    Date reset, Date now, ResetDisplayMode mode, const ModelTimeFormat& format, const Clock& clock);

// "Resets Mar 5 at 3:45 PM" (in now's year) or "Resets at 9:30 AM" (today, or tomorrow once that
// time has passed), read in US English in the format's zone; anything else gives no date.
std::optional<Date> parseGeminiResetDate(std::string_view text, Date now, const ModelTimeFormat& format);

} // namespace tallyvane::ModelTexts
