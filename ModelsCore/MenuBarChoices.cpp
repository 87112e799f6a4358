/*
 * Turns the status item's choices into texts and point sizes, and picks a metric's number out of a
 * provider's usage data. The texts sit in tables read by an enum's numeric value, so tables and
 * enums must keep the same order. A figure takes two steps: the metric's five-hour or seven-day
 * half selects the window, and its used or available half decides whether the percentage is turned
 * round. Nothing here keeps state between calls.
 */
#include "ModelsCore/MenuBarChoices.h"

#include <algorithm>

namespace tallyvane {

namespace {
// The index is not checked, so `c` must be a declared case, and a new case needs a row at the same
// position in each table of its enum.
template <class Choice, std::size_t N> std::string_view column(const std::array<std::string_view, N>& texts, Choice c)
{
    return texts[static_cast<std::size_t>(c)];
}

// Saved choices are matched against these raw texts, so changing one makes settings stored under
// the old text fall back to the default. The titles can be reworded freely.
constexpr std::array<std::string_view, 4> kMetricRaw { "fiveHourUsed", "fiveHourAvailable", "sevenDayUsed",
    "sevenDayAvailable" };
constexpr std::array<std::string_view, 4> kMetricTitle { "5-hour used", "5-hour available", "7-day used",
    "7-day available" };
constexpr std::array<std::string_view, 4> kModeRaw { "allProviders", "lowestAvailable", "warningsOnly", "iconOnly" };
constexpr std::array<std::string_view, 4> kModeTitle { "All", "Lowest", "Warnings", "Icon" };
constexpr std::array<std::string_view, 4> kModeDetail { "Shows every selected provider.",
    "Shows the selected provider with the least capacity left.", "Shows only providers that need attention.",
    "Shows only the status icon." };
constexpr std::array<std::string_view, 2> kResetRaw { "relative", "absolute" };
constexpr std::array<std::string_view, 2> kResetTitle { "Countdown", "Date & time" };
constexpr std::array<std::string_view, 2> kResetDetail { "Shows reset timing as a countdown, for example 4d 12h.",
    "Shows reset timing as a calendar date and time." };
constexpr std::array<std::string_view, 2> kIconRaw { "statusIcon", "hidden" };
constexpr std::array<std::string_view, 2> kIconTitle { "Show status icon", "Hide icon" };
constexpr std::array<std::string_view, 2> kLabelRaw { "letters", "icons" };
constexpr std::array<std::string_view, 2> kLabelTitle { "Letters", "Icons" };
constexpr std::array<std::string_view, 3> kFontRaw { "small", "regular", "large" };
constexpr std::array<std::string_view, 3> kFontTitle { "Small", "Regular", "Large" };

bool isFiveHour(MenuBarMetric metric)
{
    return metric == MenuBarMetric::fiveHourUsed || metric == MenuBarMetric::fiveHourAvailable;
}

bool isAvailable(MenuBarMetric metric)
{
    return metric == MenuBarMetric::fiveHourAvailable || metric == MenuBarMetric::sevenDayAvailable;
}

// A missing percentage stays missing instead of turning into 0 used or 100 available.
std::optional<double> figure(MenuBarMetric metric, std::optional<double> usedPercent)
{
    if (!usedPercent)
        return std::nullopt;
    // With 30 used, the available metrics give 70; with 104 used they give 0, where 100 - 104
    // would be -4. The used metrics pass 104 on unchanged.
    return isAvailable(metric) ? std::max(0.0, 100 - *usedPercent) : *usedPercent;
}
} // namespace

std::string_view rawValue(MenuBarMetric value)
{
    return column(kMetricRaw, value);
}
std::string_view rawValue(MenuBarDisplayMode value)
{
    return column(kModeRaw, value);
}
std::string_view rawValue(ResetDisplayMode value)
{
    return column(kResetRaw, value);
}
std::string_view rawValue(MenuBarIconMode value)
{
    return column(kIconRaw, value);
}
std::string_view rawValue(MenuBarLabelStyle value)
{
    return column(kLabelRaw, value);
}
std::string_view rawValue(MenuBarFontSize value)
{
    return column(kFontRaw, value);
}

std::string_view title(MenuBarMetric value)
{
    return column(kMetricTitle, value);
}
std::string_view title(MenuBarDisplayMode value)
{
    return column(kModeTitle, value);
}
std::string_view title(ResetDisplayMode value)
{
    return column(kResetTitle, value);
}
std::string_view title(MenuBarIconMode value)
{
    return column(kIconTitle, value);
}
std::string_view title(MenuBarLabelStyle value)
{
    return column(kLabelTitle, value);
}
std::string_view title(MenuBarFontSize value)
{
    return column(kFontTitle, value);
}

// Names the window alone, so fiveHourUsed and fiveHourAvailable both give "5h"; quantityLabel
// tells the two apart.
std::string_view shortLabel(MenuBarMetric value)
{
    return isFiveHour(value) ? "5h" : "7d";
}
std::string_view quantityLabel(MenuBarMetric value)
{
    return isAvailable(value) ? "available" : "used";
}
std::string_view detail(MenuBarDisplayMode value)
{
    return column(kModeDetail, value);
}
std::string_view detail(ResetDisplayMode value)
{
    return column(kResetDetail, value);
}
double pointSize(MenuBarFontSize value)
{
    // Indexed like the text tables: small is 10, regular 12, large 14.
    static constexpr std::array<double, 3> kPoints { 10, 12, 14 };
    return kPoints[static_cast<std::size_t>(value)];
}

std::optional<RateLimitWindow> window(MenuBarMetric metric, const UsageSnapshot& snapshot)
{
    if (!snapshot.rateLimits)
        return std::nullopt;
    // The window is chosen by its place, primary for the 5-hour metrics and secondary for the
    // 7-day ones; its actual length is not checked here.
    return isFiveHour(metric) ? snapshot.rateLimits->primary : snapshot.rateLimits->secondary;
}

std::optional<RateLimitWindow> window(MenuBarMetric metric, const ClaudeRateLimits& limits)
{
    return isFiveHour(metric) ? limits.session : limits.weekly;
}

std::optional<double> value(MenuBarMetric metric, const UsageSnapshot& snapshot)
{
    const auto w = window(metric, snapshot);
    return figure(metric, w ? std::optional(w->usedPercent) : std::nullopt);
}

std::optional<double> value(MenuBarMetric metric, const ClaudeRateLimits& limits)
{
    return figure(metric, window(metric, limits)->usedPercent);
}

std::optional<double> value(MenuBarMetric metric, const GeminiUsageSnapshot& snapshot)
{
    // Gemini's current usage serves the 5-hour metrics. An absent item becomes an empty
    // percentage, which figure passes on.
    const auto item = isFiveHour(metric) ? snapshot.currentUsage() : snapshot.weeklyLimit();
    return figure(metric, item ? std::optional(item->usedPercent) : std::nullopt);
}

} // namespace tallyvane
