/*
 * Turns byte counts into positions and widths for the two memory bars. stack() scales application
 * rows against the installed memory, while placements() splits the gauges into places that
 * placementWidths() then measures against placementWhole(). Nothing is kept between calls.
 */
#include "Tallyvane/System/Page/MemoryBarsLayout.h"

#include <algorithm>

#include "SystemCore/MetricKeys.h"
#include "Tallyvane/System/Page/SystemFormat.h"

namespace tallyvane::MemoryBarsLayout {

namespace {

// A gauge without a reading counts as 0.
double gauge(const SystemReadings::Values& latest, std::string_view key)
{
    const auto found = latest.find(key);
    return found != latest.end() ? found->second : 0;
}

} // namespace

Stack stack(const std::vector<std::pair<std::string, double>>& rows, double physical, double width)
{
    double sum = 0;
    for (const auto& [name, bytes] : rows)
        sum += bytes;
    // With 16 installed and rows summing to 20, the scale is 20: at width 400 the marker falls at
    // 320 and the blocks may run past it.
    const double scale = std::max(physical, sum);
    Stack result;
    result.label = SystemFormat::installedGigabytes(physical) + " GB installed";
    // Written as a negation so that NaN is caught as well as zero; the result then has its label
    // but no blocks.
    if (!(scale > 0))
        return result;
    double x = 0;
    for (const auto& [name, bytes] : rows) {
        const double share = bytes / scale;
        if (!(share > 0.006))
            continue;
        // The subtracted point is the gap to the next block. In a narrow bar this could fall below
        // one point, hence the minimum.
        const double segment = std::max(1.0, bytes * width / scale - 1);
        result.segments.push_back({ name, bytes, x, segment, share > 0.08 });
        x += segment + 1;
    }
    const double marker = physical * width / scale;
    // At the scale's right end the 2-point marker would stand half outside the view and be cut.
    result.markerX = std::min(marker - 1, width - 2);
    // Starts the label 50 points left of the marker, but not before 0, and keeps 110 points for it
    // at the right: at width 400 and marker 400 it starts at 290.
    result.labelX = std::min(width - 110, std::max(marker - 50, 0.0));
    return result;
}

std::vector<Placement> placements(const SystemReadings::Values& latest)
{
    const double physical = gauge(latest, MetricKeys::memoryPhysical);
    const double wired = gauge(latest, MetricKeys::memoryWired);
    const double compressed = gauge(latest, MetricKeys::memoryCompressed);
    const double free = gauge(latest, MetricKeys::memoryFree);
    return {
        { Place::inRAM, "In RAM", std::max(0.0, physical - wired - compressed - free) },
        { Place::compressed, "Compressed", compressed },
        { Place::wired, "Kernel and locked", wired },
        { Place::free, "Free", free },
        { Place::swapped, "Swapped to disk", gauge(latest, MetricKeys::memorySwap) },
    };
}

double placementWhole(const SystemReadings::Values& latest)
{
    // The floor of 1 keeps placementWidths from dividing by zero when there are no readings.
    return std::max(gauge(latest, MetricKeys::memoryPhysical) + gauge(latest, MetricKeys::memorySwap), 1.0);
}

// The result has one width per place, zeros included, so callers can index both lists together.
std::vector<double> placementWidths(const std::vector<Placement>& places, double whole, double width)
{
    std::vector<double> widths;
    for (const auto& place : places)
        widths.push_back(std::max(0.0, place.bytes * width / whole - 1));
    return widths;
}

} // namespace tallyvane::MemoryBarsLayout
