/*
 * Divides a provider's readings between one main chart and a separate chart for each remaining
 * window. primaryWindows() makes the choice, additionalWindows() is its complement within
 * windows(), and the two plot methods filter rows accordingly. Nothing is cached, so each call
 * works from the current fields.
 */
#include "Tallyvane/Models/Plots/ModelUsageHistory.h"

#include <fmt/format.h>

#include <algorithm>

namespace tallyvane {

namespace {

bool listHolds(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::vector<QuotaObservation> rowsIn(const std::vector<QuotaObservation>& rows, const std::vector<std::string>& windows)
{
    std::vector<QuotaObservation> result;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(result),
        [&](const QuotaObservation& row) { return listHolds(windows, row.window); });
    return result;
}

} // namespace

std::vector<std::string> ModelUsageHistory::windows() const
{
    return ModelWindowHistoryPlot::windowsOf(rows);
}

// Keeps the order of currentWindows and skips those without readings: with readings for a, b and d
// and current windows d, c, a, the result is d, a.
std::vector<std::string> ModelUsageHistory::primaryWindows() const
{
    const auto all = windows();
    std::vector<std::string> chosen;
    for (const auto& window : currentWindows)
        if (listHolds(all, window))
            chosen.push_back(window);
    // When no current window has readings, the stored names stand in by text order: of a, b, c and
    // d, the first three are charted together and d becomes additional.
    if (chosen.empty())
        chosen = all;
    if (chosen.size() > kPrimaryLimit)
        chosen.resize(kPrimaryLimit);
    return chosen;
}

std::vector<std::string> ModelUsageHistory::additionalWindows() const
{
    const auto primary = primaryWindows();
    std::vector<std::string> result;
    for (const auto& window : windows())
        if (!listHolds(primary, window))
            result.push_back(window);
    return result;
}

std::string ModelUsageHistory::emptyText() const
{
    return "No retained readings for " + kind.displayName() + " in this period.";
}

std::string ModelUsageHistory::additionalTitle() const
{
    return fmt::format("Additional and earlier limit labels ({})", additionalWindows().size());
}

// The order of the primary windows does not reach the chart, since the plot lists the windows of
// its rows in text order itself.
ModelWindowHistoryPlot ModelUsageHistory::mainPlot() const
{
    return { kind, rowsIn(rows, primaryWindows()), domain, maximumGap, compact ? kCompactHeight : kRegularHeight,
        std::nullopt, format };
}

ModelWindowHistoryPlot ModelUsageHistory::additionalPlot(const std::string& window) const
{
    return { kind, rowsIn(rows, { window }), domain, maximumGap, kAdditionalHeight, std::nullopt, format };
}

} // namespace tallyvane
