#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SystemCore/MachineSource.h"

// How the kernel's raw figures become metric values. Pure functions, tested on fixtures.
namespace tallyvane::MachineFigures {

using Values = std::map<std::string, double, std::less<>>;

// The memory figures, split so that every view of them agrees with free(1): in use is MemTotal −
// MemAvailable and is exactly "memory.wired" (unevictable, unreclaimable slab, kernel stacks, page
// tables) + "memory.compressed" (Zswap, 0 without it) + "memory.active" (the rest: what
// applications hold); "memory.free" is MemAvailable (free or reclaimable at once),
// "memory.inactive" the file pages (Active(file) + Inactive(file)), "memory.physical" MemTotal.
// Nothing when a field other than Zswap is missing.
Values memory(const MemInfo& info);

// The fields of /proc/meminfo that memory, swapUsed and pressureLevel read.
inline constexpr std::array<std::string_view, 11> kMemInfoFields { "Active(file)", "Inactive(file)", "Unevictable",
    "SUnreclaim", "KernelStack", "PageTables", "MemTotal", "Zswap", "SwapTotal", "SwapFree", "MemAvailable" };

// Swap in use, SwapTotal − SwapFree; no value without both fields.
std::optional<double> swapUsed(const MemInfo& info);

// 1 normal, 2 warning, 4 critical. With pressure-stall figures: critical when "full avg10" ≥ 5 or
// "some avg10" ≥ 40, warning when "some avg10" ≥ 10. Without them from MemAvailable / MemTotal:
// below 5 % critical, below 10 % warning. No value when neither can be judged.
std::optional<int> pressureLevel(const std::optional<PressureStall>& stall, const std::optional<MemInfo>& info);

struct Battery {
    Values values; // the "battery." keys
    std::optional<std::string> state; // "Charging", "External power" or "On battery"
};

// "battery.present" is 0 unless the list holds the machine's own battery (type "Battery", scope
// not "Device", present); a later battery overwrites the figures of an earlier one.
Battery battery(const std::vector<PowerSupply>& supplies);

// "wifi." keys: nothing unless the signal is below 0 dBm and the rate, when known, above 0;
// noise and SNR only for a negative noise figure.
Values wifi(const RadioReading& radio);

} // namespace tallyvane::MachineFigures
