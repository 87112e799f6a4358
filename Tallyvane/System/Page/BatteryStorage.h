#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/GaugeArchive.h"
#include "SystemCore/SystemReadings.h"

// The rows of the battery and storage sections, from the latest gauges and the gauge archive of
// the last seven days. Pure.
namespace tallyvane::BatteryStorage {

inline constexpr const char* kNoBattery = "No battery";

// Percent of charge used per hour on battery, from neighbouring buckets both on battery whose
// charge did not rise and whose starts lie at most 3,700 s apart; none below half an hour of them.
std::optional<double> batteryDrain(const std::vector<GaugeBucket>& buckets, Date since);

// "4% an hour · ~25 h from full": the hours divide 100 by the unrounded drain, by 1 at 1 or less.
std::string drainText(double drain);
// "2 h 15 min left" from the minutes, truncated.
std::string minutesLeftText(double minutes);

using Rows = std::vector<std::pair<std::string, std::string>>;

// Label and value rows; empty when the machine reports no battery.
Rows batteryRows(const SystemReadings::Values& latest, const std::string& batteryState,
    const std::vector<GaugeBucket>& buckets, Date now);
bool hasNoBattery(const SystemReadings::Values& latest);

Rows storageRows(
    const SystemReadings::Values& latest, const std::vector<GaugeBucket>& buckets, Date now, const Calendar& calendar);

} // namespace tallyvane::BatteryStorage
