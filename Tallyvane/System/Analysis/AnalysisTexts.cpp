/*
 * Turns dates, byte counts and the latest readings into display strings. Both date functions
 * resolve the moment through the style's calendar and share one date prefix, while byteReading
 * passes its reading on to byteCount. Byte and percent readings fall back to an em dash when the
 * latest value is missing.
 */
#include "Tallyvane/System/Analysis/AnalysisTexts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "MeterCore/WholeNumbers.h"

namespace tallyvane::AnalysisTexts {

namespace {

std::string calendarDate(const LocalDateTime& local)
{
    return ClockText::abbreviatedDate(local) + " at ";
}

} // namespace

std::string dateTime(Date date, const TimeStyle& style)
{
    const LocalDateTime local = style.calendar.local(date);
    // Rounds down rather than to nearest, so 59.7 shows as 59 and the text never reaches second
    // 60.
    const int second = std::clamp(int(std::floor(local.second)), 0, 59);
    if (style.cycle == ClockText::HourCycle::twentyFourHour)
        return calendarDate(local) + fmt::format("{:02}:{:02}:{:02}", local.hour, local.minute, second);
    // Hours 0 and 12 both leave remainder 0 and show as 12; hour 15 becomes 3.
    const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
    return calendarDate(local)
        + fmt::format("{}:{:02}:{:02} {}", hour12, local.minute, second, local.hour < 12 ? "AM" : "PM");
}

std::string dateShortTime(Date date, const TimeStyle& style)
{
    const LocalDateTime local = style.calendar.local(date);
    return calendarDate(local) + ClockText::hourMinute(local, style.cycle);
}

std::string byteCount(long long bytes)
{
    if (bytes == 0)
        return "Zero KB";
    const double magnitude = std::fabs(double(bytes));
    if (magnitude < 1000)
        return fmt::format("{} {}", bytes, magnitude == 1 ? "byte" : "bytes");
    static constexpr std::array<const char*, 6> kUnits { "KB", "MB", "GB", "TB", "PB", "EB" };
    static constexpr std::array<int, 6> kDecimals { 0, 1, 2, 2, 2, 2 };
    std::size_t index = 0;
    double value = double(bytes) / 1000;
    // Steps up at 999.5, not 1000, because KB has no decimals: 999,600 bytes would print as 1000
    // KB, but moves on to 0.9996 and reads 1 MB.
    while (index + 1 < kUnits.size() && std::fabs(value) >= 999.5) {
        value /= 1000;
        ++index;
    }
    std::string number = fmt::format("{:.{}f}", value, kDecimals[index]);
    // Only text with a point is trimmed, or 100 would lose its zeros; 2.00 becomes "2." and then
    // "2".
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.')
            number.pop_back();
    }
    return number + " " + kUnits[index];
}

std::string byteReading(const SystemReadings::Values& latest, std::string_view key)
{
    const auto value = SystemReadings::latestValue(latest, key);
    const auto whole = value ? truncatedTowardZero(*value) : std::nullopt;
    if (!whole)
        return "\u2014";
    return byteCount(*whole);
}

std::string wholePercent(const SystemReadings::Values& latest, std::string_view key)
{
    const auto value = SystemReadings::latestValue(latest, key);
    if (!value)
        return "\u2014";
    return fmt::format("{:.0f}%", *value);
}

} // namespace tallyvane::AnalysisTexts
