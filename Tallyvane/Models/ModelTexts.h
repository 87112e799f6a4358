#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/AllowanceProjection.h"
#include "ModelsCore/MenuBarChoices.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

// The small formatters every models text uses. A figure that is not finite is written "—" (the
// one guard, wholeNumberText), never a number.
namespace tallyvane::ModelTexts {

inline constexpr const char* kMissingFigure = "\u2014";

// The value rounded half away from zero: "13"; "—" when it is not finite or out of range.
std::string wholeNumberText(double value);
// wholeNumberText and "%": 12.5 gives "13%"; "—" alone for a value that is not finite.
std::string percentText(double value);
// From a day up "1.5 days" (one decimal), below it whole hours "24 h".
std::string durationText(double seconds);
// The cycle's start as day and month, "–" and the day of its end: "Jan 5–12".
std::string cycleRangeText(const AllowanceCycleSummary& cycle, const ModelTimeFormat& format);
// 999, 1K, 1.2M, 123M, 2.50B; fixed-point rounding (ties to even).
std::string compactTokenCount(std::int64_t count);
std::optional<Date> latestDate(const std::vector<Date>& dates);
// "less than an hour ago", "1 hour ago", "5 hours ago".
std::string hoursAgoText(Date date, Date present);
// "today at 3:41 PM", "tomorrow at 3:41 PM", else "Tue, Jan 5, 3:41 PM"; the day words follow the
// calendar day of `today`.
std::string timeText(Date date, Date today, const ModelTimeFormat& format);
// The time left until a reset, truncated: "2d 5h", "3h 7m", "7m"; below 120 s "1m".
std::string resetCountdownText(Date now, Date reset);
// "Reset due" when the reset is not after now; relative: "Resets in 2d 3h", "Resets in 4h 5m",
// "Resets in 7m" (below 120 s "1m"); absolute: "Resets 3:41 PM" on the same day, else "Resets Tue".
std::string resetTimeText(Date reset, Date now, ResetDisplayMode mode, const ModelTimeFormat& format);

} // namespace tallyvane::ModelTexts
