#pragma once

#include <vector>

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/System/Analysis/AnalysisTile.h"

namespace tallyvane {

// The overview panel's tiles from the monitor's latest readings: CPU, compressed memory, storage
// available to apps, and the battery charge when "battery.present" is exactly 1.
struct SystemOverviewContent {
    static constexpr const char* kPaused = "System monitoring paused";

    std::vector<AnalysisTile> tiles;
    bool paused = false;

    static SystemOverviewContent make(const SystemReadings::Values& latest, bool enabled);
};

} // namespace tallyvane
