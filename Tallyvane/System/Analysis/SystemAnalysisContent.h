#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MeterCore/GaugeArchive.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/System/Analysis/AnalysisTexts.h"
#include "Tallyvane/System/Analysis/AnalysisTile.h"
#include "Tallyvane/System/Analysis/GaugeHistoryContent.h"

// What the older system analysis page shows, from the monitor's readings: tabs, history windows,
// tiles, labelled readings, the battery's power states and the history cards of each tab.
namespace tallyvane::SystemAnalysisContent {

struct Choice {
    const char* label;
    const char* id;
};
inline constexpr std::array<Choice, 6> kTabs { { { "Summary", "summary" }, { "Memory", "memory" }, { "CPU", "cpu" },
    { "Storage", "storage" }, { "Battery", "battery" }, { "GPU", "gpu" } } };
inline constexpr std::array<std::pair<const char*, int>, 3> kWindows { { { "Today", 1 }, { "7 days", 7 },
    { "30 days", 30 } } };
inline constexpr const char* kDaysKey = "window.system.days";

inline constexpr const char* kMinuteAverages = "Minute averages \u00B7 older than 24h: hourly averages";
inline constexpr const char* kPaused = "System monitoring paused \u00B7 retained history";
inline constexpr const char* kClosing = "Gaps remain gaps. Readings begin with this version; no earlier activity is "
                                        "inferred. Configuration, retention and deletion are in Settings.";
inline constexpr const char* kMemoryNotes
    = "Active, inactive, wired and compressor counters follow host VM definitions. They are not a reconstruction of "
      "System Monitor\u2019s \u2018Memory Used\u2019. Pressure stays unknown until its level changes. The level "
      "comes from the kernel\u2019s pressure stall information; where the kernel has none, it is inferred from the "
      "available memory.";
inline constexpr const char* kLoadNote
    = "CPU is 0\u2013100% of the whole computer. Load is runnable workload, not a percentage. Process attribution is a "
      "separate access check and is not included in this first collector.";
inline constexpr const char* kStorageNotes
    = "This first collector measures the volume containing the app\u2019s container. Important-usage availability can "
      "include reclaimable space and differs from raw free space. Btrfs subvolumes are not summed. Growth and "
      "runway need sufficient history; folder scanning and other volumes are not yet included.";
inline constexpr const char* kNoBatteryTitle = "No internal battery";
inline constexpr const char* kNoBattery
    = "This computer does not report an internal battery. CPU, memory and capacity continue independently.";
inline constexpr const char* kCheckingBattery = "Checking for an internal battery\u2026";
inline constexpr const char* kPowerStatesNote
    = "These are observed intervals, not reconstructed charging sessions. Health and cycle count have not passed a "
      "documented-source check and are omitted.";
inline constexpr const char* kGPUTitle = "GPU activity unavailable";
inline constexpr const char* kGPU
    = "A supported source for system-wide GPU utilisation has not passed feasibility. Device detection and "
      "measurements of this app\u2019s own GPU commands do not establish whole-system activity.";

bool isTab(std::string_view id);
// The tab a detail text shows: its own when it is one of the six, else "memory".
std::string_view shownTab(std::string_view detail);
// A stored day count of 1, 7 or 30 as it is; anything else (or nothing) is 1.
int windowDays(std::optional<double> stored);

// `analysisNumber` of a key's latest value ("—" when absent).
std::string reading(const SystemReadings::Values& latest, std::string_view key, int decimals);

std::vector<AnalysisTile> memoryTiles(const SystemReadings::Values& latest);
std::vector<AnalysisTile> cpuTiles(const SystemReadings::Values& latest, int processors);
std::vector<AnalysisTile> storageTiles(const SystemReadings::Values& latest);
std::vector<AnalysisTile> batteryTiles(const SystemReadings::Values& latest);

// "On external power" unless "battery.external" is 0; then "About <n> min" or "Not reported".
std::string batteryTime(const SystemReadings::Values& latest);

// By "battery.present": exactly 0 none, exactly 1 internal, anything else (or absent) checking.
enum class BatteryMode { none, internal, checking };
BatteryMode batteryMode(const SystemReadings::Values& latest);

// "1.2 / 2.0 / 0.5".
std::string loadAverages(const SystemReadings::Values& latest);

// "Measured <time> · every five minutes", or "Measured not yet ..." without a last-seen time.
std::string measuredLine(const std::map<std::string, Date, std::less<>>& observed, std::string_view key,
    std::string_view suffix, const AnalysisTexts::TimeStyle& style);

// The memory tab's labelled readings.
std::vector<std::pair<std::string, std::string>> memoryDefinitions(
    const SystemReadings::Values& latest, const std::string& pressure);

// The last 20 buckets with a "battery.external" mean, newest first.
struct PowerState {
    Date start;
    std::string time;
    std::string state; // "External power" or "Battery / mixed interval"
    bool operator==(const PowerState&) const = default;
};
std::vector<PowerState> powerStates(const GaugeArchive& archive, const AnalysisTexts::TimeStyle& style);

// The history cards of a tab, in their order, over the page's window of `days`.
std::vector<GaugeHistorySpec> histories(std::string_view tab, int days);

} // namespace tallyvane::SystemAnalysisContent
