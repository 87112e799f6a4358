/*
 * Reduces histories to a few figures, with no state kept between calls.
 */
#include "Tallyvane/Overview/Page/BriefingStatistics.h"

#include <algorithm>

namespace tallyvane::BriefingStatistics {

std::optional<ClosedRange> usualRange(std::vector<double> values)
{
    // `!(v > 0)` drops NaN too.
    std::erase_if(values, [](double value) { return !(value > 0); });
    const std::size_t count = values.size();
    if (count <= 5)
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // Six values or more keep both positions inside the list. For the values 1 to 8 they are 2 and
    // 6, giving the range 3 to 7.
    return ClosedRange { values[count / 4], values[(3 * count) / 4] };
}

std::map<std::string, double> largerValues(const std::vector<std::pair<std::string, double>>& pairs)
{
    std::map<std::string, double> table;
    for (const auto& [name, value] : pairs) {
        // `emplace` leaves an existing entry as it is and returns it, so the pairs ("a", 3) and
        // ("a", 5) end as 5.
        const auto [entry, added] = table.emplace(name, value);
        if (!added)
            entry->second = std::max(entry->second, value);
    }
    return table;
}

std::string_view projectToolLabel(bool claudeCodeLog)
{
    return claudeCodeLog ? "Claude" : "Codex";
}

} // namespace tallyvane::BriefingStatistics
