/*
 * Turns the list of provider records and the map of readings into what the dropdown shows: an
 * ordered list of providers, the times that reveal a new reading, and the footer's time or words.
 * Each function computes from its arguments alone and keeps no state.
 */
#include "Tallyvane/Models/Widgets/ModelsMenuContent.h"

#include <algorithm>
#include <utility>

#include "Tallyvane/Kit/MenuKitRules.h"
#include "Tallyvane/Models/ModelTexts.h"

namespace tallyvane::ModelsMenuContent {

namespace {

// A projection without a highest value falls through to the weekly use. The -1 sorts below a
// provider with 0 used.
double sortKey(const ModelInsights& insights)
{
    if (insights.projection) {
        if (const auto highest = insights.projection->highestAtReset())
            return *highest;
    }
    return insights.weekly ? insights.weekly->used : -1;
}

} // namespace

// The result points into `insights`, so that vector must outlive it and must not be resized
// meanwhile.
std::vector<const ModelInsights*> shownInsights(const std::vector<ModelInsights>& insights)
{
    std::vector<std::pair<double, const ModelInsights*>> keyed;
    for (const auto& entry : insights) {
        if (entry.enabled)
            keyed.emplace_back(sortKey(entry), &entry);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const ModelInsights*> shown;
    shown.reserve(keyed.size());
    for (const auto& [key, entry] : keyed)
        shown.push_back(entry);
    return shown;
}

std::vector<Date> readingTimes(const ModelReadings& readings)
{
    std::vector<Date> times;
    times.reserve(readings.size());
    for (const auto& [kind, reading] : readings)
        times.push_back(reading.readAt);
    return times;
}

std::optional<Date> footerTime(const ModelReadings& readings)
{
    std::vector<Date> observed;
    for (const auto& [kind, reading] : readings) {
        if (reading.observed)
            observed.push_back(*reading.observed);
    }
    return ModelTexts::latestDate(observed);
}

const char* footerWithoutReading(const std::vector<const ModelInsights*>& shown)
{
    // Tested first because `none_of` is true for an empty list, which would otherwise read as "No
    // provider connected".
    if (shown.empty())
        return "No provider switched on";
    if (std::none_of(shown.begin(), shown.end(), [](const ModelInsights* insights) { return insights->connected; }))
        return "No provider connected";
    return MenuKitRules::kWaitingForReading;
}

} // namespace tallyvane::ModelsMenuContent
