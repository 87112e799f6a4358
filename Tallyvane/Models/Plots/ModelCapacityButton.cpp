/*
 * Turns one provider's capacity item into the texts of its card. isReady() splits them: a ready
 * card gives a figure, its limits and perhaps a check time, any other a dash and a reason. The
 * accessibility value is put together from the same methods, so spoken and visible text agree.
 * Each text is computed from the fields when asked for.
 */
#include "Tallyvane/Models/Plots/ModelCapacityButton.h"

#include <fmt/format.h>

#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

bool ModelCapacityButton::isReady() const
{
    return item.enabled && item.configured && item.summary.remaining().has_value();
}

std::string ModelCapacityButton::figure() const
{
    // Not clamped: a limit reported beyond 100 % used shows a negative figure.
    return isReady() ? fmt::format("{:.0f}%", *item.summary.remaining()) : "—";
}

std::string ModelCapacityButton::status() const
{
    // The order decides which cause is named: an item both off and not connected reads "Updates
    // off".
    if (!item.enabled)
        return "Updates off";
    if (!item.configured)
        return "Not connected";
    return item.summary.remaining() ? "available" : "Needs update";
}

std::vector<ModelCapacityButton::Limit> ModelCapacityButton::limits() const
{
    std::vector<Limit> result;
    if (!isReady())
        return result;
    for (const auto& limit : item.summary.bindingLimits())
        result.push_back(
            { ModelWindowStyle::windowLabel(limit.window), ModelWindowStyle::resetCountdown(limit, now, format) });
    return result;
}

std::optional<std::string> ModelCapacityButton::checked() const
{
    // The empty test must come before front(), which needs at least one limit.
    if (!isReady() || item.summary.limits.empty() || !item.summary.limits.front().observedAt)
        return std::nullopt;
    return "Checked " + format.shortTime(*item.summary.limits.front().observedAt);
}

std::optional<std::string> ModelCapacityButton::reason() const
{
    if (isReady())
        return std::nullopt;
    return item.summary.missingWindows.empty() ? item.quality : "An earlier limit was not returned";
}

std::string ModelCapacityButton::accessibilityLabel() const
{
    return item.kind.displayName() + " usage history";
}

std::string ModelCapacityButton::accessibilityValue() const
{
    // With 38% left this becomes "38 percent available in the tightest reported limit. ", then
    // each limit's window and countdown, parted by "; ".
    std::string value = status();
    if (isReady())
        value = fmt::format("{:.0f} percent available in the tightest reported limit", *item.summary.remaining());
    value += ". ";
    if (isReady()) {
        bool first = true;
        for (const auto& limit : limits()) {
            value += (first ? "" : "; ") + limit.window + ", " + limit.countdown;
            first = false;
        }
    } else {
        // reason() has a value exactly when isReady() is false, which is what this dereference
        // relies on.
        value += *reason();
    }
    if (selected)
        value += ", selected";
    return value;
}

std::string ModelCapacityButton::toolTip() const
{
    return "Show " + item.kind.displayName() + " history and observed reset cycles";
}

} // namespace tallyvane
