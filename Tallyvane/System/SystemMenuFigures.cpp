/*
 * Takes one snapshot of the monitor and the preferences and derives from it the menu item's texts,
 * its tooltip and the key that tells whether the image must be drawn again. read() fills the
 * fields, and the other methods work from those alone, so they agree with one another even when
 * the monitor has moved on. The key and the comparison that replaces it share the same rounding
 * helpers and must keep covering the same inputs.
 */
#include "Tallyvane/System/SystemMenuFigures.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/System/SystemMenuPreferences.h"

namespace tallyvane {

namespace {

constexpr const char* kMissing = "\u2014";

std::optional<double> finite(std::optional<double> value)
{
    // Filtering here lets the later code test only for presence before it calls llround, which
    // needs a finite number.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Halves away from zero; -1 for none.
long long roundedOrMissing(std::optional<double> value)
{
    return value ? std::llround(*value) : -1;
}

std::string percentText(std::optional<double> value)
{
    return value ? fmt::format("{}%", std::llround(*value)) : std::string(kMissing);
}

// The swap in tenths of a gigabyte, as the numbers style's key holds it; -1 for none.
long long swapBucket(std::optional<double> swap)
{
    // 1,290,000,000 bytes give 12.9, cut to 12, so swap that moves within the same tenth of a
    // gigabyte leaves the key as it was.
    return swap ? static_cast<long long>(std::trunc(*swap / 100'000'000)) : -1;
}

// A point of the graph as its key holds it.
long long historyPoint(double value)
{
    // Cut, not rounded as the averages are: 37.9 becomes 37. The finite test is needed because
    // read() copies the history values unfiltered.
    return std::isfinite(value) ? static_cast<long long>(std::trunc(value)) : -1;
}

const char* pressureKey(std::optional<SystemMonitor::PressureLevel> level)
{
    return level ? SystemMonitor::title(*level) : "none";
}

} // namespace

SystemMenuFigures SystemMenuFigures::read(
    const SystemMonitor& monitor, const SystemMenuPreferences& preferences, Date now)
{
    SystemMenuFigures figures;
    figures.cpu = finite(SystemReadings::cpuAverage(monitor.enabled(), monitor.recentCPU(), now));
    const auto& recent = monitor.recentCPU();
    // With 20 readings the copy starts at index 4 and takes the last 16. The size is tested first
    // because stepping back 16 from the end of a shorter vector would pass its beginning.
    const auto first = recent.size() > kHistoryLength ? recent.end() - kHistoryLength : recent.begin();
    figures.cpuHistory.reserve(kHistoryLength);
    for (auto it = first; it != recent.end(); ++it)
        figures.cpuHistory.push_back(it->value);
    figures.memory = finite(SystemReadings::memoryUsedPercent(monitor.latest()));
    figures.swap = finite(SystemReadings::swapBytes(monitor.latest()));
    figures.pressure = monitor.pressureLevel();
    figures.style = preferences.style();
    // No pane offers the text size (the face is sized to the panel's slot): a stored one is not read.
    figures.fontSize = SystemMenuPreferences::kDefaultFontSize;
    figures.showsCPU = preferences.showsCPU();
    figures.showsMemory = preferences.showsMemory();
    return figures;
}

std::string SystemMenuFigures::cpuText() const
{
    return percentText(cpu);
}

std::string SystemMenuFigures::memoryText() const
{
    return percentText(memory);
}

std::string SystemMenuFigures::swapText() const
{
    if (!swap)
        return fmt::format("{} swap", kMissing);
    return SystemReadings::gigabytes(*swap, true) + " swap";
}

bool SystemMenuFigures::pressured() const
{
    // An unknown level counts as not pressured.
    return pressure && *pressure != SystemMonitor::PressureLevel::normal;
}

std::string SystemMenuFigures::signature() const
{
    std::string key;
    key.reserve(96);
    fmt::format_to(std::back_inserter(key), "{}|{}|{}|{}|{}|{}|{}|", SystemMenuStyles::rawValue(style), showsCPU,
        showsMemory, fontSize, roundedOrMissing(cpu), roundedOrMissing(memory), pressureKey(pressure));
    // Swap enters the key for this style alone, so in the others a swap change does not force a
    // new image.
    if (style == SystemMenuStyle::numbers)
        fmt::format_to(std::back_inserter(key), "{}|", swapBucket(swap));
    if (style == SystemMenuStyle::graph) {
        key += '[';
        for (std::size_t i = 0; i < cpuHistory.size(); ++i) {
            // The separator is left out before the first point, so 12.7 and 40.2 are written as
            // "[12, 40]".
            fmt::format_to(std::back_inserter(key), "{}{}", i ? ", " : "", historyPoint(cpuHistory[i]));
        }
        key += ']';
    }
    return key;
}

bool SystemMenuFigures::sameSignature(const SystemMenuFigures& other) const
{
    // These are the fields signature() writes for every style, compared after the same rounding.
    // An input added to one method must be added to the other, or the two would disagree on what
    // is unchanged. Pressure can be compared directly because each level has a title of its own.
    if (style != other.style || showsCPU != other.showsCPU || showsMemory != other.showsMemory
        || fontSize != other.fontSize || roundedOrMissing(cpu) != roundedOrMissing(other.cpu)
        || roundedOrMissing(memory) != roundedOrMissing(other.memory) || pressure != other.pressure)
        return false;
    if (style == SystemMenuStyle::numbers && swapBucket(swap) != swapBucket(other.swap))
        return false;
    // Histories of different lengths are unequal too, just as their written lists would differ.
    if (style == SystemMenuStyle::graph)
        return std::ranges::equal(
            cpuHistory, other.cpuHistory, [](double a, double b) { return historyPoint(a) == historyPoint(b); });
    return true;
}

std::string SystemMenuFigures::toolTip() const
{
    // The "% used" wording belongs to the figure, so a missing reading leaves only the dash after
    // "Memory".
    const std::string memoryPart = memory ? fmt::format("{}% used", std::llround(*memory)) : std::string(kMissing);
    const std::string swapPart = swap ? SystemReadings::gigabytes(*swap) : fmt::format("{} GB", kMissing);
    return fmt::format("System\nCPU {} (30-second average)\nMemory {} \u00b7 pressure {} \u00b7 {} swap", cpuText(),
        memoryPart, pressure ? SystemMonitor::title(*pressure) : kMissing, swapPart);
}

} // namespace tallyvane
