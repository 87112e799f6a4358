#pragma once

#include <string>
#include <vector>

#include "Tallyvane/Models/Plots/ModelPeakBars.h"

namespace tallyvane {

// Per provider and allowance window, the highest observed use before each reported reset, newest
// first: the newest eight in view and any earlier ones in a collapsed group.
struct ModelResetPatterns {
    static constexpr std::size_t kShown = 8;
    static constexpr const char* kIntroduction = "Highest observed usage before each reported reset. Partial "
                                                 "observations can miss the true peak; these are not consumption "
                                                 "totals.";
    static constexpr const char* kNoCyclesText
        = "No reset cycles recorded in this period. Legacy readings without a reset identity are excluded.";

    struct Section {
        std::string title; // "Codex · 7-day window"
        ModelPeakBars shown;
        ModelPeakBars earlier; // empty unless more than eight
        // "Earlier observed cycles (4)"; empty without earlier cycles.
        std::string earlierTitle() const;
    };

    std::vector<QuotaObservation> rows;
    std::vector<ModelKind> kinds;
    Date now {};
    ModelTimeFormat format {};

    bool hasPeaks() const;
    // Per kind in order, one section per window in text order of the stored names.
    std::vector<Section> sections() const;
};

} // namespace tallyvane
