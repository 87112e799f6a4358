/*
 * Sorts the observed reset peaks into display sections, one per provider and stored window name.
 * Both methods take their peaks from QuotaHistory::resetPeaks over rows; sections() then matches a
 * peak to a kind by display name and hands the cycles out in the order received, first to the
 * shown bars and then to the earlier ones.
 */
#include "Tallyvane/Models/Plots/ModelResetPatterns.h"

#include <fmt/format.h>

#include <set>

#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

std::string ModelResetPatterns::Section::earlierTitle() const
{
    return earlier.cycles.empty() ? std::string() : fmt::format("Earlier observed cycles ({})", earlier.cycles.size());
}

bool ModelResetPatterns::hasPeaks() const
{
    return !QuotaHistory::resetPeaks(rows).empty();
}

std::vector<ModelResetPatterns::Section> ModelResetPatterns::sections() const
{
    std::vector<Section> result;
    const auto peaks = QuotaHistory::resetPeaks(rows);
    for (const auto& kind : kinds) {
        const std::string name = kind.displayName();
        // The set leaves one entry per window, in text order. A kind without peaks therefore adds
        // no section.
        std::set<std::string> windows;
        for (const auto& peak : peaks)
            if (peak.provider == name)
                windows.insert(peak.window);
        for (const auto& window : windows) {
            Section section { name + " · " + ModelWindowStyle::windowLabel(window), { kind, {}, now, format },
                { kind, {}, now, format } };
            for (const auto& peak : peaks) {
                if (peak.provider != name || peak.window != window)
                    continue;
                // With eleven peaks in a window, the first eight fill shown and the last three go
                // to earlier, whose title then ends in "(3)".
                auto& into = section.shown.cycles.size() < kShown ? section.shown : section.earlier;
                into.cycles.push_back(peak);
            }
            result.push_back(std::move(section));
        }
    }
    return result;
}

} // namespace tallyvane
