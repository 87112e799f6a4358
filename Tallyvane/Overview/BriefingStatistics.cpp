/*
 * Picks order statistics from small lists and folds repeated names. The list functions take their
 * argument by value, so they can reorder it without touching the caller's data.
 */
#include "Tallyvane/Overview/BriefingStatistics.h"

#include <algorithm>
#include <cmath>

namespace tallyvane::BriefingStatistics {

std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    // Partial ordering is enough to put the right value at the middle position.
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<Range> usualRange(std::vector<double> values)
{
    // NaN has to go before the sort, which needs a consistent order.
    std::erase_if(values, [](double value) { return !(value > 0) || !std::isfinite(value); });
    const auto n = values.size();
    if (n <= 5)
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // Eight values give positions 2 and 6; six, the fewest accepted, give 1 and 4.
    return Range { values[n / 4], values[3 * n / 4] };
}

std::map<std::string, double> largerValues(const std::vector<std::pair<std::string, double>>& pairs)
{
    std::map<std::string, double> table;
    for (const auto& [name, value] : pairs) {
        const auto [it, added] = table.try_emplace(name, value);
        if (!added)
            it->second = std::max(it->second, value);
    }
    return table;
}

} // namespace tallyvane::BriefingStatistics
