/*
 * Writes figures, durations, token counts and times as short display texts. Rounded figures go
 * through wholeNumberText, whose missing-figure dash the callers pass on, while calendar wording
 * is left to ModelTimeFormat with its locale and zone. Units are chosen by the value before it is
 * rounded.
 */
#include "Tallyvane/Models/ModelTexts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "MeterCore/WholeNumbers.h"

namespace tallyvane::ModelTexts {

std::string wholeNumberText(double value)
{
    const auto whole = roundedHalfAwayFromZero(value);
    return whole ? fmt::format("{}", *whole) : std::string(kMissingFigure);
}

std::string percentText(double value)
{
    auto text = wholeNumberText(value);
    // The dash is passed on alone, without a percent sign.
    return text == kMissingFigure ? text : text + "%";
}

std::string durationText(double seconds)
{
    if (!std::isfinite(seconds))
        return kMissingFigure;
    // The unrounded value picks the unit: 86,399 s is still "24 h", 86,400 s is "1.0 days".
    if (seconds >= 86'400)
        return fmt::format("{:.1f} days", seconds / 86'400);
    return wholeNumberText(seconds / 3'600) + " h";
}

std::string cycleRangeText(const AllowanceCycleSummary& cycle, const ModelTimeFormat& format)
{
    return format.dayAndMonth(cycle.start) + "\u2013" + format.dayOfMonth(cycle.end);
}

// Decimals shrink as a unit fills: 12,345,678 gives "12.3M" and 123,456,789 gives "123M". A tie
// goes to the even digit, so 1,500 and 2,500 both give "2K". Negative counts take the first branch
// and are written in full.
std::string compactTokenCount(std::int64_t count)
{
    const auto n = static_cast<double>(count);
    if (count < 1'000)
        return fmt::format("{}", count);
    if (count < 1'000'000)
        return fmt::format("{:.0f}K", n / 1'000);
    if (count < 100'000'000)
        return fmt::format("{:.1f}M", n / 1'000'000);
    if (count < 1'000'000'000)
        return fmt::format("{:.0f}M", n / 1'000'000);
    return fmt::format("{:.2f}B", n / 1'000'000'000);
}

std::optional<Date> latestDate(const std::vector<Date>& dates)
{
    if (dates.empty())
        return std::nullopt;
    // The empty list has returned above; max_element would give its end, which must not be read.
    return *std::max_element(dates.begin(), dates.end());
}

std::string hoursAgoText(Date date, Date present)
{
    const double hours = (present - date).count() / 3'600;
    // A date later than the present gives negative hours and ends here too.
    if (!(hours >= 1))
        return "less than an hour ago";
    const auto whole = truncatedTowardZero(hours);
    if (!whole)
        return kMissingFigure;
    return CountText::of(*whole, "hour") + " ago";
}

std::string timeText(Date date, Date today, const ModelTimeFormat& format)
{
    // Calendar days count, not elapsed hours: from 23:30 to 00:30 is already "tomorrow". An
    // earlier day is negative and gets the full weekday text.
    const auto days = format.daysBetween(today, date);
    if (days == 0)
        return "today at " + format.shortTime(date);
    if (days == 1)
        return "tomorrow at " + format.shortTime(date);
    return format.weekdayDateTime(date);
}

std::string resetCountdownText(Date now, Date reset)
{
    // A reset already passed counts as zero seconds left, which the last line turns into "1m".
    const auto left = truncatedTowardZero(std::max(0.0, (reset - now).count()));
    if (!left)
        return kMissingFigure;
    const std::int64_t seconds = *left;
    // 190,800 s is 2 days with 18,000 s over, so "2d 5h".
    if (seconds >= 86'400)
        return fmt::format("{}d {}h", seconds / 86'400, seconds % 86'400 / 3'600);
    if (seconds >= 3'600)
        return fmt::format("{}h {}m", seconds % 86'400 / 3'600, seconds % 3'600 / 60);
    // 45 s would come out as zero minutes; the floor of one keeps "0m" from being shown.
    return fmt::format("{}m", std::max<std::int64_t>(1, seconds / 60));
}

std::string resetTimeText(Date reset, Date now, ResetDisplayMode mode, const ModelTimeFormat& format)
{
    if (!(reset > now))
        return "Reset due";
    if (mode == ResetDisplayMode::absolute) {
        // The day test and the text use the same rounded time, so they agree even if rounding
        // carries the reset past midnight.
        const Date shown = roundedToMinute(reset);
        if (format.daysBetween(now, shown) == 0)
            return "Resets " + format.shortTime(shown);
        return "Resets " + format.abbreviatedWeekday(shown);
    }
    return "Resets in " + resetCountdownText(now, reset);
}

} // namespace tallyvane::ModelTexts
