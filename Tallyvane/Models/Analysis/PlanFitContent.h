#pragma once

#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

struct ModelAllowanceSeries;

// Whether the plan fits the use, judged across the reset cycles of one window: how many well-observed
// completed cycles reached 100 %, and the newest cycles with their peak and coverage.
struct PlanFitContent {
    static constexpr std::size_t kListedCycles = 12;

    struct CycleRow {
        std::string id;
        std::string label; // "Current cycle · resets Dec 14, 2026, 9:00 AM" / "Reset …"
        std::string peakText; // "87% peak observed"
        double peak = 0;
        std::string caption; // "93% time coverage · 41 readings · Well-observed completed cycle"
        bool operator==(const CycleRow&) const = default;
    };

    // Without cycles only `empty` is set.
    bool hasCycles = false;
    std::string assessment;
    std::vector<CycleRow> rows; // newest first, at most kListedCycles
    std::string caption;
    std::string empty;
    bool operator==(const PlanFitContent&) const = default;

    // `series` may be none; `tolerance` is the page's gap tolerance.
    static PlanFitContent build(
        const ModelAllowanceSeries* series, Date now, double tolerance, const ModelTimeFormat& format);
};

} // namespace tallyvane
