#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "ModelsCore/AccountActivity.h"

// What every view of provider-reported activity shares: compact token counts, the reported days of
// a period, the chart's day label and the one-hour age rule. Days are UTC days, so a provider's day
// key means the same day on every machine. Pure; any thread.
namespace tallyvane::ActivityFormatting {

inline constexpr double kOverdueSeconds = 3'600;

// "999", "1.5k", "2.35M" (no grouping, always a full stop).
std::string tokens(std::int64_t count);
// The word after a token count, whatever its figure's form: "token" for exactly one, else "tokens".
std::string tokenWord(std::int64_t count);
// The days whose key reads as a UTC day from the start of today moved back `days` − 1 days up to
// (not including) `now` + 24 h, in stored order; unreadable keys are dropped.
std::vector<ReportedTokenDay> reportedDays(const CodexAccountActivity& activity, int days, Date now);
// "Mar 7" of the UTC day.
std::string dayLabel(Date date);
// More than one hour before `now`; a future date never is.
bool isOverdue(Date date, Date now);

} // namespace tallyvane::ActivityFormatting
