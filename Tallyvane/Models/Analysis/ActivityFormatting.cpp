/*
 * Formats token counts, day labels and ages as short text, and picks a period's reported days by
 * whole UTC days, with no state shared between the calls.
 */
#include "Tallyvane/Models/Analysis/ActivityFormatting.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "ModelsCore/AccountAnalysisParser.h"

namespace tallyvane::ActivityFormatting {

namespace {
constexpr double kActivityDaySeconds = 86'400;
}

std::string tokens(std::int64_t count)
{
    // Negative counts take this branch too and print in full.
    if (count < 1'000)
        return fmt::format("{}", count);
    if (count < 1'000'000)
        return fmt::format("{:.1f}k", static_cast<double>(count) / 1'000);
    return fmt::format("{:.2f}M", static_cast<double>(count) / 1'000'000);
}

std::string tokenWord(std::int64_t count)
{
    return CountText::word(count, "token");
}

std::vector<ReportedTokenDay> reportedDays(const CodexAccountActivity& activity, int days, Date now)
{
    std::vector<ReportedTokenDay> result;
    // An activity without a day list gives the same empty result as one with no day in the period.
    if (!activity.days)
        return result;
    // Flooring to a multiple of 86,400 gives 00:00 UTC today. With `days` 7 the start lies six
    // days earlier, so today is one of the seven.
    const double today = std::floor(unixSeconds(now) / kActivityDaySeconds) * kActivityDaySeconds;
    const Date start = dateFromUnixSeconds(today + (1.0 - days) * kActivityDaySeconds);
    // At 15:00 the end is 15:00 tomorrow, so a key read as tomorrow's midnight still passes.
    const Date end = now + Seconds(kActivityDaySeconds);
    for (const auto& day : *activity.days) {
        const auto date = AccountAnalysisParser::dayDate(day.dateKey);
        if (date && *date >= start && *date < end)
            result.push_back(day);
    }
    return result;
}

std::string dayLabel(Date date)
{
    static constexpr std::array<const char*, 12> months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
        "Oct", "Nov", "Dec" };
    const auto day = std::chrono::floor<std::chrono::days>(std::chrono::sys_time<Seconds>(date.time_since_epoch()));
    const std::chrono::year_month_day ymd { day };
    return fmt::format("{} {}", months[unsigned(ymd.month()) - 1], unsigned(ymd.day()));
}

bool isOverdue(Date date, Date now)
{
    return (now - date).count() > kOverdueSeconds;
}

} // namespace tallyvane::ActivityFormatting
