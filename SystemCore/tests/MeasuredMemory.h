#pragma once

#include <cstdint>

#include "SystemCore/MachineFigures.h"
#include "SystemCore/MetricKeys.h"
#include "SystemCore/SystemReadings.h"

// One reading of /proc/meminfo on a 24 GiB machine (the fields the figures read, and the anonymous
// and free pages a former split read), with what free(1) makes of it: used = MemTotal −
// MemAvailable = 4,744,564,736 bytes, 18.8 % of 25,274,494,976. Every view of memory is held
// against it.
namespace tallyvane::MeasuredMemory {

inline constexpr std::uint64_t kKiB = 1024;

inline const MemInfo info { { "MemTotal", 24'682'124 * kKiB }, { "MemFree", 17'281'424 * kKiB },
    { "MemAvailable", 20'048'760 * kKiB }, { "Active(anon)", 304 * kKiB }, { "Inactive(anon)", 3'951'844 * kKiB },
    { "Active(file)", 1'713'564 * kKiB }, { "Inactive(file)", 1'157'668 * kKiB }, { "Unevictable", 21'144 * kKiB },
    { "SUnreclaim", 46'660 * kKiB }, { "KernelStack", 4'124 * kKiB }, { "PageTables", 16'228 * kKiB }, { "Zswap", 0 },
    { "SwapTotal", 0 }, { "SwapFree", 0 } };

inline constexpr double kTotalBytes = 24'682'124.0 * kKiB;
inline constexpr double kUsedBytes = (24'682'124.0 - 20'048'760.0) * kKiB; // free(1)'s "used"
inline constexpr double kUsedPercent = kUsedBytes / kTotalBytes * 100; // 18.77: "19%"

// The monitor's latest values after a sample of this reading.
inline SystemReadings::Values latest()
{
    auto values = MachineFigures::memory(info);
    values.insert_or_assign(std::string(MetricKeys::memorySwap), MachineFigures::swapUsed(info).value_or(0));
    return values;
}

} // namespace tallyvane::MeasuredMemory
