/*
 * Turns raw readings of memory, swap, pressure, power supplies and the Wi-Fi link into named
 * figures, keeping no state between calls. The memory functions add up meminfo fields through one
 * helper that gives nothing when a field is absent, so a partial reading yields no figure rather
 * than a low one; Zswap alone counts as 0. For batteries, the external supplies are judged
 * together first, then each machine battery writes over the results of the one before. A figure
 * that cannot be worked out is left out of the map, so callers must read absence as unknown.
 */
#include "SystemCore/MachineFigures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "SystemCore/MetricKeys.h"

namespace tallyvane::MachineFigures {

namespace {

std::optional<double> sum(const MemInfo& info, std::initializer_list<std::string_view> names)
{
    double total = 0;
    for (const auto name : names) {
        const auto found = info.find(name);
        if (found == info.end())
            return std::nullopt;
        total += double(found->second);
    }
    return total;
}

void put(Values& values, std::string_view key, double value)
{
    values.insert_or_assign(std::string(key), value);
}

bool isMachineBattery(const PowerSupply& supply)
{
    // Missing attributes count in the battery's favour: only an explicit "Device" scope or a
    // present flag of false excludes it.
    return supply.type == "Battery" && supply.scope.value_or("System") != "Device" && supply.present.value_or(true);
}

bool isExternalSupply(const PowerSupply& supply)
{
    // The prefix also takes in the longer USB type names, such as "USB_C".
    return supply.type == "Mains" || supply.type.starts_with("USB");
}

std::optional<double> ratio(const std::optional<double>& now, const std::optional<double>& full)
{
    // The negated comparison refuses a NaN as well as zero and negative values, so none of them
    // becomes a divisor.
    if (!now || !full || !(*full > 0))
        return std::nullopt;
    return *now / *full;
}

std::optional<double> charge(const PowerSupply& supply)
{
    // The reported percentage comes first, then energy, then charge. Without a capacity,
    // 30,000,000 of 40,000,000 µWh gives 0.75 and so 75.
    std::optional<double> percent = supply.capacity;
    if (!percent) {
        auto share = ratio(supply.energyNow, supply.energyFull);
        if (!share)
            share = ratio(supply.chargeNow, supply.chargeFull);
        if (share)
            percent = *share * 100;
    }
    if (!percent)
        return std::nullopt;
    // NaN needs its own test because it would pass through std::min unchanged. A reading of 104 is
    // cut to 100.
    return std::isnan(*percent) || *percent < 0 ? 0.0 : std::min(*percent, 100.0);
}

// Hours left from what is stored and what flows out, in the same unit family (µWh / µW or µAh / µA).
std::optional<double> minutesToEmpty(const PowerSupply& supply)
{
    for (const auto& [stored, flow] :
        { std::pair { supply.energyNow, supply.powerNow }, std::pair { supply.chargeNow, supply.currentNow } }) {
        // Only the size of the flow counts, so a negative reading works too. 30 Wh stored at 15 W
        // gives 2 hours, hence 120 minutes. A pair without a finite, positive result gives way to
        // the next.
        if (stored && flow && std::abs(*flow) > 0) {
            const double minutes = *stored / std::abs(*flow) * 60;
            if (std::isfinite(minutes) && minutes > 0)
                return minutes;
        }
    }
    return std::nullopt;
}

} // namespace

Values memory(const MemInfo& info)
{
    const auto physical = sum(info, { "MemTotal" });
    const auto available = sum(info, { "MemAvailable" });
    const auto kernel = sum(info, { "Unevictable", "SUnreclaim", "KernelStack", "PageTables" });
    const auto cache = sum(info, { "Active(file)", "Inactive(file)" });
    if (!physical || !available || !kernel || !cache)
        return {};
    // In use is what free(1) calls used; the kinds split it, so they always add up to it.
    const double used = std::clamp(*physical - *available, 0.0, *physical);
    // Kernel memory is taken first and compressed memory from what it leaves, so the active rest
    // cannot fall below zero. With 16 GiB physical, 10 available, 2 kernel and 1 Zswap, used is 6,
    // wired 2, compressed 1, active 3 and free 10.
    const double wired = std::min(*kernel, used);
    const double compressed = std::min(sum(info, { "Zswap" }).value_or(0), used - wired);
    Values values;
    put(values, MetricKeys::memoryActive, used - wired - compressed);
    // This stands outside the split: active, wired, compressed and free already add up to
    // physical, so adding it would count memory twice.
    put(values, MetricKeys::memoryInactive, *cache);
    put(values, MetricKeys::memoryWired, wired);
    put(values, MetricKeys::memoryCompressed, compressed);
    put(values, MetricKeys::memoryFree, *physical - used);
    put(values, MetricKeys::memoryPhysical, *physical);
    return values;
}

std::optional<double> swapUsed(const MemInfo& info)
{
    const auto total = sum(info, { "SwapTotal" });
    const auto free = sum(info, { "SwapFree" });
    if (!total || !free)
        return std::nullopt;
    return std::max(*total - *free, 0.0);
}

std::optional<int> pressureLevel(const std::optional<PressureStall>& stall, const std::optional<MemInfo>& info)
{
    // Stall figures decide alone when present, however little memory is available. A "some" of 12
    // with a "full" of 0 gives 2.
    if (stall) {
        if (stall->fullAvg10 >= 5 || stall->someAvg10 >= 40)
            return 4;
        return stall->someAvg10 >= 10 ? 2 : 1;
    }
    if (!info)
        return std::nullopt;
    const auto available = sum(*info, { "MemAvailable" });
    const auto total = sum(*info, { "MemTotal" });
    if (!available || !total || !(*total > 0))
        return std::nullopt;
    const double share = *available / *total;
    // With 1 of 16 GiB available the share is 0.0625, which gives 2.
    return share < 0.05 ? 4 : share < 0.10 ? 2 : 1;
}

Battery battery(const std::vector<PowerSupply>& supplies)
{
    Battery result;
    // Written before the loop so that the key exists even for an empty list.
    put(result.values, MetricKeys::batteryPresent, 0);
    const bool hasExternalSupply = std::any_of(supplies.begin(), supplies.end(), isExternalSupply);
    // One online supply is enough; one that does not tell its online state counts as offline.
    const bool externalOnline = std::any_of(supplies.begin(), supplies.end(),
        [](const PowerSupply& supply) { return isExternalSupply(supply) && supply.online.value_or(false); });
    for (const auto& supply : supplies) {
        if (!isMachineBattery(supply))
            continue;
        put(result.values, MetricKeys::batteryPresent, 1);
        // The erase matters with several batteries: without it, an earlier battery's charge would
        // stand beside a later one's status. The minutes below are erased for the same reason.
        if (const auto percent = charge(supply))
            put(result.values, MetricKeys::batteryCharge, *percent);
        else
            result.values.erase(std::string(MetricKeys::batteryCharge));
        const auto status = supply.status.value_or("Unknown");
        const bool charging = status == "Charging";
        // Without an adapter entry (some firmware has none) the battery's own status tells.
        const bool external = hasExternalSupply ? externalOnline : status != "Discharging" && status != "Unknown";
        put(result.values, MetricKeys::batteryExternal, external ? 1 : 0);
        put(result.values, MetricKeys::batteryCharging, charging ? 1 : 0);
        result.state = external ? (charging ? "Charging" : "External power") : "On battery";
        const auto minutes = status == "Discharging" && !external ? minutesToEmpty(supply) : std::nullopt;
        if (minutes)
            put(result.values, MetricKeys::batteryMinutes, *minutes);
        else
            result.values.erase(std::string(MetricKeys::batteryMinutes));
    }
    return result;
}

Values wifi(const RadioReading& radio)
{
    Values values;
    // An unknown rate is accepted, but a known one of zero, below zero or NaN rejects the whole
    // reading, signal included.
    if (!radio.signal || *radio.signal >= 0 || (radio.transmitRate && !(*radio.transmitRate > 0)))
        return values;
    put(values, MetricKeys::wifiRSSI, *radio.signal);
    if (radio.transmitRate)
        put(values, MetricKeys::wifiRate, *radio.transmitRate);
    if (radio.noise && *radio.noise < 0) {
        put(values, MetricKeys::wifiNoise, *radio.noise);
        // The difference of two dBm figures is in dB: −60 − (−95) gives 35.
        put(values, MetricKeys::wifiSNR, *radio.signal - *radio.noise);
    }
    if (radio.channel)
        put(values, MetricKeys::wifiChannel, *radio.channel);
    return values;
}

} // namespace tallyvane::MachineFigures
