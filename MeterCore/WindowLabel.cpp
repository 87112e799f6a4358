/*
 * Maps known window titles to one of two shared labels by comparing the whole title, so a longer
 * text that merely contains "weekly" stays as it is.
 */
#include "MeterCore/WindowLabel.h"

#include <algorithm>
#include <array>

namespace tallyvane {

std::string windowLabel(std::string_view title)
{
    std::string lowered(title);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // Entries must be in lower case to match; the bytes C2 B7 are a middle dot, which the ASCII
    // lowering leaves alone.
    static constexpr std::array<std::string_view, 5> weekly { "weekly", "1 week", "7 days", "7-day",
        "codex \xC2\xB7 1 week" };
    static constexpr std::array<std::string_view, 4> fiveHour { "5-hour", "5 hours", "5 hour",
        "codex \xC2\xB7 5 hours" };
    if (std::find(weekly.begin(), weekly.end(), lowered) != weekly.end())
        return "7-day window";
    if (std::find(fiveHour.begin(), fiveHour.end(), lowered) != fiveHour.end())
        return "5-hour window";
    return std::string(title);
}

} // namespace tallyvane
