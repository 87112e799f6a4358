#pragma once

#include <string>
#include <vector>

#include "ModelsCore/QuotaHistory.h"
#include "Tallyvane/Model/ModelKind.h"
#include "Tallyvane/Models/ModelTimeFormat.h"

namespace tallyvane {

// The highest observed use before each reported reset of one window, as a bar per reset.
struct ModelPeakBars {
    ModelKind kind;
    std::vector<QuotaResetPeak> cycles;
    Date now {};
    ModelTimeFormat format {};

    // "Current cycle · resets Dec 7, 3:05 PM" for a reset still ahead, else "Reset Dec 7, 3:05 PM".
    std::string header(const QuotaResetPeak& peak) const;
    static std::string peakText(const QuotaResetPeak& peak); // "88%"
    std::string accessibilityLabel(const QuotaResetPeak& peak) const; // "Codex 7 days highest observed usage"
    static std::string accessibilityValue(const QuotaResetPeak& peak); // "88 percent"
    // "Observed Dec 7, 2026, 1:00 PM – Dec 7, 2026, 3:00 PM · 4 readings".
    std::string footer(const QuotaResetPeak& peak) const;
};

} // namespace tallyvane
