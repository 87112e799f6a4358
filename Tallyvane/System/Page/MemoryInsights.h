#pragma once

#include <optional>
#include <vector>

#include "MeterCore/ProcessUsageSnapshot.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Kit/InsightBlocks.h"

// The answers of the system page's insight cards: short of memory, the application holding the
// most memory, and how busy the processor is. Pure.
namespace tallyvane::MemoryInsights {

// A reading of the process table's own that has not been given memory estimates yet.
bool isMeasuringMemory(const std::optional<ProcessUsageSnapshot>& latest);

// "Short of memory?" always; "Most memory" when an application other than the system's group is
// listed; "CPU" with a reading.
std::vector<InsightAnswer> memoryInsights(const SystemReadings::Values& latest, double physicalMemory,
    const std::optional<ProcessUsageSnapshot>& snapshot, int processors);

} // namespace tallyvane::MemoryInsights
