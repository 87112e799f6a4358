#pragma once

#include <optional>
#include <string>

#include "SystemCore/SystemReadings.h"

// The texts and figures of the system dropdown that do not draw: the CPU tile's figure and
// caption, the memory composition and caption, and the battery and disk chips. Pure.
namespace tallyvane::SystemDropdownTexts {

// "37%", or "—" without an average.
std::string cpuFigure(std::optional<double> average);
// "2.9 of 8 cores"; a single space without an average, so the line keeps its height.
std::string cpuCaption(std::optional<double> average, int processors);

// The memory bar's segments in bytes, drawn in this order.
struct MemoryComposition {
    double physical = 0;
    double remainder = 0;
    double compressed = 0;
    double wired = 0;
    double free = 0;
};
// From "memory.physical" (else the machine's size), "memory.wired", "memory.compressed" and
// "memory.free" (0 when absent).
MemoryComposition memoryComposition(const SystemReadings::Values& latest, double machineBytes);
// "0.0 GB swap · 16 GB".
std::string memoryCaption(const SystemReadings::Values& latest, double physical);

// "Battery 64% · 2 h 5 m", "Battery 80% · charging", "Battery 100%"; empty: no chip.
std::string batteryChip(const SystemReadings::Values& latest);

struct DiskChip {
    std::string text; // "Disk 245 GB free"
    bool warn = false; // below 20 GB (decimal)
};
std::optional<DiskChip> diskChip(const SystemReadings::Values& latest);

} // namespace tallyvane::SystemDropdownTexts
