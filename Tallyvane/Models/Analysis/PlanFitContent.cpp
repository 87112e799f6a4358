/*
 * Turns the reset cycles of one allowance series into finished text: an assessment, a row per
 * listed cycle and a caption. A null or empty series returns early with just the empty-state
 * explanation. Otherwise the assessment counts over the whole series, while the rows stop at the
 * listing limit, so its totals can exceed the rows shown.
 */
#include "Tallyvane/Models/Analysis/PlanFitContent.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "MeterCore/CountText.h"
#include "Tallyvane/Models/Plots/ModelAllowanceSeries.h"
#include "Tallyvane/Models/Widgets/ModelWindowStyle.h"

namespace tallyvane {

PlanFitContent PlanFitContent::build(
    const ModelAllowanceSeries* series, Date now, double tolerance, const ModelTimeFormat& format)
{
    PlanFitContent content;
    if (!series || series->cycles.empty()) {
        content.empty = "No cycles with a recognized duration and reset identity in this period. Exact provider "
                        "values remain in Reading details.";
        return content;
    }
    content.hasCycles = true;
    const auto& cycles = series->cycles;
    const auto complete = std::count_if(
        cycles.begin(), cycles.end(), [&](const auto& cycle) { return cycle.isComplete(now, tolerance); });
    // An assessment needs at least three complete cycles; with two, the rows are still filled.
    if (complete <= 2) {
        content.assessment = "Not enough complete cycles to assess plan fit yet. The observations below are still "
                             "useful for inspecting individual periods.";
    } else {
        // Tests the unrounded peak: a complete cycle at 99.6 reads "100%" in its row but is not
        // counted here.
        const auto full = std::count_if(cycles.begin(), cycles.end(),
            [&](const auto& cycle) { return cycle.isComplete(now, tolerance) && cycle.peakUsed() >= 100; });
        content.assessment = fmt::format(
            "{} of {} well-observed completed cycles reached 100% in a recorded reading.", full, complete);
    }
    // Takes cycles from the front, so the rows are newest first only if the series is.
    const std::size_t listed = std::min(kListedCycles, cycles.size());
    for (std::size_t i = 0; i < listed; ++i) {
        const auto& cycle = cycles[i];
        const std::string when = format.abbreviatedDateTime(roundedToMinute(cycle.reset));
        const double peak = cycle.peakUsed();
        // Compares the exact reset, not the rounded one shown; a reset equal to now already counts
        // as past.
        content.rows.push_back({ cycle.id, (cycle.reset > now ? "Current cycle \u00b7 resets " : "Reset ") + when,
            fmt::format("{:.0f}% peak observed", peak), peak,
            fmt::format("{:.0f}% time coverage \u00b7 {} \u00b7 {}", cycle.coverage(tolerance) * 100,
                CountText::of(static_cast<std::int64_t>(cycle.rows.size()), "reading"),
                cycle.isComplete(now, tolerance) ? "Well-observed completed cycle" : "Partial observations") });
    }
    // The tolerance is in seconds and is cut to whole minutes: 900 gives 15, 100 gives 1.
    content.caption = fmt::format("Coverage counts intervals with adjacent readings no more than {} minutes apart. "
                                  "Peaks are not consumption totals; partial cycles cannot establish spare "
                                  "allowance at reset.",
        static_cast<long long>(tolerance / 60));
    return content;
}

} // namespace tallyvane
