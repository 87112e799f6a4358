#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tallyvane {

// The span of the models usage history: the last 24 hours or the last 7 days.
enum class HistoryRange { day, week };

inline constexpr std::array kAllHistoryRanges { HistoryRange::day, HistoryRange::week };

constexpr std::string_view rawValue(HistoryRange range)
{
    return range == HistoryRange::day ? "day" : "week";
}
constexpr std::optional<HistoryRange> historyRangeFromRawValue(std::string_view text)
{
    if (text == "day")
        return HistoryRange::day;
    if (text == "week")
        return HistoryRange::week;
    return std::nullopt;
}
// "24h", "7d".
constexpr std::string_view label(HistoryRange range)
{
    return range == HistoryRange::day ? "24h" : "7d";
}
// In seconds.
constexpr double span(HistoryRange range)
{
    return range == HistoryRange::day ? 86'400 : 604'800;
}

} // namespace tallyvane
