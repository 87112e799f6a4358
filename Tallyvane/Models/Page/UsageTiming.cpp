/*
 * Gathers 30 days of use into a weekday and hour grid from one of two sources. make() chooses the
 * source and records it in fromLedger; the subtitle, the info text and the unit of a cell follow
 * that flag, so they describe the grid that was filled.
 */
#include "Tallyvane/Models/Page/UsageTiming.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "ModelsCore/AllowanceInsights.h"
#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane {

double UsageTiming::gapTolerance(std::int64_t intervalSeconds)
{
    // A negative interval counts as 0. An interval of 300 seconds gives 900; one of 200 or less
    // gives the floor of 600.
    return std::max(600.0, 3.0 * double(std::max<std::int64_t>(intervalSeconds, 0)));
}

UsageTiming UsageTiming::make(const ModelInsights& insights, const Calendar& calendar, std::int64_t intervalSeconds)
{
    UsageTiming timing;
    const Date since = insights.now - Seconds(kPeriodSeconds);
    const auto tool = insights.localTool();
    // The ledger is used only when its tool is known too, since info() names the tool.
    if (insights.ledger && tool) {
        timing.fromLedger = true;
        timing.toolName = std::string(displayName(*tool));
        timing.grid = insights.ledger->weekdayHourGrid(since, calendar);
        timing.dailyTokens = insights.ledger->dailyTotals(since, calendar);
    } else {
        timing.grid
            = AllowanceInsights::weekdayHourIncreases(insights.samples, since, calendar, gapTolerance(intervalSeconds));
    }
    return timing;
}

bool UsageTiming::hasData() const
{
    return std::ranges::any_of(
        grid, [](const auto& row) { return std::ranges::any_of(row, [](double v) { return v > 0; }); });
}

std::string UsageTiming::subtitle() const
{
    return fromLedger ? "This computer · last 30 days" : "Allowance readings · last 30 days";
}

std::string UsageTiming::info() const
{
    if (fromLedger)
        return "Tokens recorded by " + toolName
            + " on this computer, by hour of day and weekday, over the last 30 days. Other devices, the web app and "
              "other "
              "products are not included.";
    return "Weekly allowance points used, by hour of day and weekday, from the app’s own readings. Connect the local "
           "usage log below for token-level detail.";
}

std::string UsageTiming::unitText(double value) const
{
    if (fromLedger) {
        // Casting a double outside the integer's range is undefined, so a non-finite value becomes
        // 0 and the rest is cut to a whole number within ±9.2e18, just inside the 64-bit limit.
        const double whole = std::isfinite(value) ? std::clamp(std::trunc(value), -9.2e18, 9.2e18) : 0;
        return ModelTexts::compactTokenCount(std::int64_t(whole)) + " tokens over 30 days";
    }
    return fmt::format("{:.1f}% of weekly allowance", value);
}

} // namespace tallyvane
