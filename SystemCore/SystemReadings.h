#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MeterCore/Date.h"
#include "MeterCore/ProcessUsageSnapshot.h"

// The derived readings every system view shows, computed on demand from the monitors' latest
// values. Pure functions: they do no input or output, so any redraw may call them.
namespace tallyvane::SystemReadings {

// Every caller of the CPU figure averages over this window.
inline constexpr double kCPUWindow = 30;

using Values = std::map<std::string, double, std::less<>>;

// One CPU reading of the system monitor: the whole machine's "cpu.total" at a time.
struct CPUReading {
    Date time;
    double value = 0;
};

// One row of a top list; views key rows by `name`.
struct AppRow {
    std::string name;
    double value = 0; // CPU percent, or bytes for a list by memory
    std::string label; // "13%" or "1.2 GB"
    const std::string& id() const { return name; }
    bool operator==(const AppRow&) const = default;
};

// The latest value of a gauge, or none.
std::optional<double> latestValue(const Values& latest, std::string_view key);

// The mean of the readings at most 32 s old (the window plus 2 s of slack); none while
// monitoring is off or when no reading is that young.
std::optional<double> cpuAverage(bool enabled, const std::vector<CPUReading>& recentCPU, Date now);

// Memory in use, (wired + compressed + active) ÷ physical × 100, at most 100: on Linux what free(1)
// calls used (MachineFigures::memory). None without a positive physical size or any of the three.
std::optional<double> memoryUsedPercent(const Values& latest);

// "memory.swap", 0 when absent.
double swapBytes(const Values& latest);

// Bytes in units of 2^30: one decimal below 10, none from 10 on; " GB", or "G" in the short form.
std::string gigabytes(double bytes, bool shortForm = false);
// Disk space in whole decimal gigabytes, as disks and file managers count it: "82 GB". Every view
// of the disk says it so, whatever unit memory takes.
std::string diskGigabytes(double bytes);

// The first `limit` applications by CPU (with the unattributed CPU placed as the system's or the
// short-lived processes' share) or by memory (the estimate, else the resident size), largest first.
std::vector<AppRow> topApps(const std::optional<ProcessUsageSnapshot>& latest, bool byCPU, std::size_t limit);

// The palette colour of a memory-pressure level ("memory.pressureLevel": 1 normal, 2 warning,
// 4 critical): "systemGreen", "systemOrange", "systemRed", and "tertiaryLabelColor" for none or an
// unknown level. The views look the name up in the named palette.
std::string_view pressureColor(std::optional<int> level);

} // namespace tallyvane::SystemReadings
