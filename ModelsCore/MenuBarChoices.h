/*
 * Defines the choices a user can make for the models status item, with their defaults and texts,
 * and the lookup of a metric's figure. A choice is stored as its raw value: rawValue gives the
 * text, and choiceFromRawValue finds the case again by trying those that allCases lists. The
 * numeric order of each enum also indexes text tables, so adding or moving a case means changing
 * the enum, its allCases list and its tables together.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "ModelsCore/UsageSnapshots.h"

namespace tallyvane {

// The models status item's choices. Each is kept in user defaults as its raw value (the case
// name); a text that is not exactly one gives no case and the store uses the default.

enum class MenuBarMetric { fiveHourUsed, fiveHourAvailable, sevenDayUsed, sevenDayAvailable };
enum class MenuBarDisplayMode { allProviders, lowestAvailable, warningsOnly, iconOnly };
enum class ResetDisplayMode { relative, absolute };
enum class MenuBarIconMode { statusIcon, hidden };
enum class MenuBarLabelStyle { letters, icons };
enum class MenuBarFontSize { small, regular, large };

inline constexpr MenuBarMetric kDefaultMenuBarMetric = MenuBarMetric::sevenDayUsed;
inline constexpr MenuBarDisplayMode kDefaultMenuBarDisplayMode = MenuBarDisplayMode::allProviders;
// The default need not be the first case: absolute has the value 1, so a zero-initialised
// ResetDisplayMode would be relative instead.
inline constexpr ResetDisplayMode kDefaultResetDisplayMode = ResetDisplayMode::absolute;
inline constexpr MenuBarIconMode kDefaultMenuBarIconMode = MenuBarIconMode::hidden;
inline constexpr MenuBarLabelStyle kDefaultMenuBarLabelStyle = MenuBarLabelStyle::icons;
inline constexpr MenuBarFontSize kDefaultMenuBarFontSize = MenuBarFontSize::small;

// Every case in declaration order, the order the pickers list them in.
template <class Choice> constexpr auto allCases();

std::string_view rawValue(MenuBarMetric value);
std::string_view rawValue(MenuBarDisplayMode value);
std::string_view rawValue(ResetDisplayMode value);
std::string_view rawValue(MenuBarIconMode value);
std::string_view rawValue(MenuBarLabelStyle value);
std::string_view rawValue(MenuBarFontSize value);

// Matching is exact and case-sensitive: "icons" gives MenuBarLabelStyle::icons, while its title
// "Icons" gives nullopt.
template <class Choice> std::optional<Choice> choiceFromRawValue(std::string_view text);

std::string_view title(MenuBarMetric value);
std::string_view title(MenuBarDisplayMode value);
std::string_view title(ResetDisplayMode value);
std::string_view title(MenuBarIconMode value);
std::string_view title(MenuBarLabelStyle value);
std::string_view title(MenuBarFontSize value);

std::string_view shortLabel(MenuBarMetric value); // "5h", "7d"
std::string_view quantityLabel(MenuBarMetric value); // "used", "available"
std::string_view detail(MenuBarDisplayMode value);
std::string_view detail(ResetDisplayMode value);
double pointSize(MenuBarFontSize value);

// The metric's figure in a snapshot: used percent, or 100 minus it never below 0.
std::optional<double> value(MenuBarMetric metric, const UsageSnapshot& snapshot);
std::optional<double> value(MenuBarMetric metric, const ClaudeRateLimits& limits);
std::optional<double> value(MenuBarMetric metric, const GeminiUsageSnapshot& snapshot);
// The window the figure is read from.
std::optional<RateLimitWindow> window(MenuBarMetric metric, const UsageSnapshot& snapshot);
std::optional<RateLimitWindow> window(MenuBarMetric metric, const ClaudeRateLimits& limits);

// The primary template has no body, so a choice type without its own specialisation fails to
// compile when used. Each specialisation has to stand before the first use that would instantiate
// it, and `auto` lets each return an array of its own length.
template <> constexpr auto allCases<MenuBarMetric>()
{
    return std::array { MenuBarMetric::fiveHourUsed, MenuBarMetric::fiveHourAvailable, MenuBarMetric::sevenDayUsed,
        MenuBarMetric::sevenDayAvailable };
}
template <> constexpr auto allCases<MenuBarDisplayMode>()
{
    return std::array { MenuBarDisplayMode::allProviders, MenuBarDisplayMode::lowestAvailable,
        MenuBarDisplayMode::warningsOnly, MenuBarDisplayMode::iconOnly };
}
template <> constexpr auto allCases<ResetDisplayMode>()
{
    return std::array { ResetDisplayMode::relative, ResetDisplayMode::absolute };
}
template <> constexpr auto allCases<MenuBarIconMode>()
{
    return std::array { MenuBarIconMode::statusIcon, MenuBarIconMode::hidden };
}
template <> constexpr auto allCases<MenuBarLabelStyle>()
{
    return std::array { MenuBarLabelStyle::letters, MenuBarLabelStyle::icons };
}
template <> constexpr auto allCases<MenuBarFontSize>()
{
    return std::array { MenuBarFontSize::small, MenuBarFontSize::regular, MenuBarFontSize::large };
}

template <class Choice> std::optional<Choice> choiceFromRawValue(std::string_view text)
{
    // The case list is written by hand. A case left out of allCases would still have a raw value
    // but would not be found here, so a saved choice of it would not load.
    for (const Choice c : allCases<Choice>()) {
        if (rawValue(c) == text)
            return c;
    }
    return std::nullopt;
}

} // namespace tallyvane
