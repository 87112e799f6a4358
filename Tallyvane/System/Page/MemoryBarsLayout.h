#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SystemCore/SystemReadings.h"

// Where the memory section's two bars put their pieces, for a given width. Pure.
namespace tallyvane::MemoryBarsLayout {

// One application's block of the stack bar.
struct StackSegment {
    std::string name;
    double bytes = 0;
    double x = 0;
    double width = 0;
    bool named = false; // wide enough (over 8 % of the scale) to carry its name
};

struct Stack {
    std::vector<StackSegment> segments; // rows over 0.6 % of the scale, 1 point apart
    double markerX = 0; // the installed-memory marker's left edge, the marker kept whole inside the view
    double labelX = 0;
    std::string label; // "16 GB installed"
};

// The scale is the larger of the installed memory and the rows' sum, so the bar never overflows.
Stack stack(const std::vector<std::pair<std::string, double>>& rows, double physical, double width);

// The five places of the memory as the gauges see it now.
enum class Place { inRAM, compressed, wired, free, swapped };
struct Placement {
    Place place;
    std::string label;
    double bytes = 0;
    bool operator==(const Placement&) const = default;
};
std::vector<Placement> placements(const SystemReadings::Values& latest);
// max(physical + swap, 1): the bar's whole.
double placementWhole(const SystemReadings::Values& latest);
// Each place's width at `width`, 1 point apart, an empty place taking none.
std::vector<double> placementWidths(const std::vector<Placement>& places, double whole, double width);

} // namespace tallyvane::MemoryBarsLayout
