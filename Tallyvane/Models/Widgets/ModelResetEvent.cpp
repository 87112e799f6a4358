/*
 * Turns the windows of each insights record into a single time-ordered list of coming resets.
 * resetEvents drops windows whose reset is missing or past, groups the rest by time slot within
 * their record, and has ModelResetEvent::make word each group. Windows of different records are
 * never merged.
 */
#include "Tallyvane/Models/Widgets/ModelResetEvent.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "ModelsCore/QuotaObservation.h"
#include "Tallyvane/Models/ModelInsightTexts.h"
#include "Tallyvane/Models/ModelTexts.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

namespace {

constexpr double kResetSlot = 300;

} // namespace

std::string ModelResetEvent::id() const
{
    return kind.rawValue + title + secondsText(time);
}

ModelResetEvent ModelResetEvent::make(const std::vector<UsageWindow>& windows, const ModelInsights& insights)
{
    std::vector<std::string> labels;
    std::vector<std::string> figures;
    std::vector<Date> resets;
    bool weekly = false;
    for (const auto& window : windows) {
        const bool isWeekly = isWeeklyWindowTitle(window.title);
        weekly = weekly || isWeekly;
        // Labels and figures are appended together, so the n-th figure in the detail belongs to
        // the n-th label in the title.
        labels.push_back(isWeekly ? std::string("weekly") : ModelWindowStyle::windowLabel(window.title));
        figures.push_back(ModelTexts::percentText(window.used));
        if (window.reset)
            resets.push_back(*window.reset);
    }
    ModelResetEvent event;
    event.kind = insights.kind;
    event.title = insights.kind.displayName() + " " + fmt::format("{}", fmt::join(labels, " + "))
        + (windows.size() == 1 ? " resets" : " reset");
    event.detail = fmt::format("{}", fmt::join(figures, " / "));
    if (!insights.isFresh())
        event.detail += " (last)";
    // The projection is added only when the group holds a weekly window.
    if (weekly) {
        if (const auto projected = ModelInsightTexts::projectionText(insights))
            event.detail += " \u2192 " + *projected;
    }
    // The caller groups windows with a reset only; a group without one would have no time at all.
    event.time = roundedToMinute(ModelTexts::latestDate(resets).value_or(insights.now));
    return event;
}

std::vector<ModelResetEvent> resetEvents(const std::vector<ModelInsights>& insights)
{
    std::vector<ModelResetEvent> events;
    for (const auto& record : insights) {
        // Slots are centred on multiples of 300 s: resets at 1,140 and 1,260 both round to slot 4,
        // while 1,340 and 1,360 split into 4 and 5 despite being 20 s apart.
        std::map<double, std::vector<UsageWindow>> bySlot;
        for (const auto& window : record.windows) {
            if (window.reset && *window.reset > record.now)
                bySlot[std::round(unixSeconds(*window.reset) / kResetSlot)].push_back(window);
        }
        for (const auto& [slot, windows] : bySlot)
            events.push_back(ModelResetEvent::make(windows, record));
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return events;
}

} // namespace tallyvane
