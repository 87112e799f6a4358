/*
 * Turns the latest system readings into the short strings, byte counts and warning flag that the
 * dropdown shows. Readings fetched here by key go through one lookup that treats an absent and a
 * non-finite value alike, so the code after it only has to choose a fallback: another size, a zero
 * or no chip. Nothing is kept between calls, so the functions can run in any order.
 */
#include "Tallyvane/System/SystemDropdownTexts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "SystemCore/MetricKeys.h"
#include "SystemCore/SystemReadings.h"

namespace tallyvane::SystemDropdownTexts {

namespace {

constexpr double kGibibyte = 1024.0 * 1024 * 1024;
constexpr double kDiskWarnBytes = 20'000'000'000;

// The value when present and a finite number.
std::optional<double> figure(const SystemReadings::Values& latest, std::string_view key)
{
    const auto found = latest.find(key);
    if (found == latest.end() || !std::isfinite(found->second))
        return std::nullopt;
    return found->second;
}

} // namespace

std::string cpuFigure(std::optional<double> average)
{
    if (!average || !std::isfinite(*average))
        return "\u2014";
    return fmt::format("{}%", std::llround(*average));
}

std::string cpuCaption(std::optional<double> average, int processors)
{
    if (!average || !std::isfinite(*average))
        return " ";
    // The average is a percentage of the whole machine, so 36.25 on 8 processors gives 0.3625 * 8
    // = "2.9 of 8 cores".
    return fmt::format("{:.1f} of {} cores", *average / 100 * processors, processors);
}

MemoryComposition memoryComposition(const SystemReadings::Values& latest, double machineBytes)
{
    MemoryComposition parts;
    parts.physical = figure(latest, MetricKeys::memoryPhysical).value_or(machineBytes);
    parts.wired = figure(latest, MetricKeys::memoryWired).value_or(0);
    parts.compressed = figure(latest, MetricKeys::memoryCompressed).value_or(0);
    parts.free = figure(latest, MetricKeys::memoryFree).value_or(0);
    // Readings that add up to more than the physical size give a remainder of 0 rather than a
    // negative segment.
    parts.remainder = std::max(parts.physical - parts.wired - parts.compressed - parts.free, 0.0);
    return parts;
}

std::string memoryCaption(const SystemReadings::Values& latest, double physical)
{
    const double swap = SystemReadings::swapBytes(latest);
    const std::string swapText = std::isfinite(swap) ? SystemReadings::gigabytes(swap) : "\u2014 GB";
    // Counted in binary units, so 17,179,869,184 bytes read "16 GB". The finite test comes first
    // because llround has no defined result for infinity or not-a-number.
    return fmt::format(
        "{} swap \u00b7 {} GB", swapText, std::isfinite(physical) ? std::llround(physical / kGibibyte) : 0);
}

std::string batteryChip(const SystemReadings::Values& latest)
{
    // Only a reported zero hides the chip here; an absent key goes on to the charge test.
    if (const auto present = figure(latest, MetricKeys::batteryPresent); present && *present == 0)
        return {};
    const auto charge = figure(latest, MetricKeys::batteryCharge);
    if (!charge)
        return {};
    auto text = fmt::format("Battery {}%", std::llround(*charge));
    const auto external = figure(latest, MetricKeys::batteryExternal);
    const auto minutes = figure(latest, MetricKeys::batteryMinutes);
    // The time left needs both a reported lack of external power and a minutes figure. If either
    // is missing, the charging test decides instead.
    if (external && *external < 0.5 && minutes) {
        // Cut to whole minutes before the split: 125.9 becomes 125, shown as "2 h 5 m".
        const auto whole = static_cast<long long>(std::trunc(*minutes));
        fmt::format_to(std::back_inserter(text), " \u00b7 {} h {} m", whole / 60, whole % 60);
    } else if (const auto charging = figure(latest, MetricKeys::batteryCharging); charging && *charging >= 0.5) {
        text += " \u00b7 charging";
    }
    return text;
}

std::optional<DiskChip> diskChip(const SystemReadings::Values& latest)
{
    const auto bytes = figure(latest, MetricKeys::storageImportant);
    if (!bytes)
        return std::nullopt;
    return DiskChip { "Disk " + SystemReadings::diskGigabytes(*bytes) + " free", *bytes < kDiskWarnBytes };
}

} // namespace tallyvane::SystemDropdownTexts
