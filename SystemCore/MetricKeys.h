/*
 * Names the whole-machine figures by text keys and groups them under family prefixes. Each family
 * text ends in a dot and begins every key of its group, so a consumer can drop a family by prefix
 * before merging fresh values. A new key must keep to its family's prefix, or such a drop would
 * miss it and leave an old figure standing.
 */
#pragma once

#include <string_view>

// The whole-machine metric keys: the sampler, the monitor's maps, the gauge archive and every view
// share these texts. A missing key means the figure was not read; it never stands for zero.
namespace tallyvane::MetricKeys {

inline constexpr std::string_view cpuFamily = "cpu.";
inline constexpr std::string_view memoryFamily = "memory.";
inline constexpr std::string_view loadFamily = "load.";
inline constexpr std::string_view storageFamily = "storage.";
inline constexpr std::string_view batteryFamily = "battery.";
inline constexpr std::string_view wifiFamily = "wifi.";

inline constexpr std::string_view cpuUser = "cpu.user";
inline constexpr std::string_view cpuSystem = "cpu.system";
// The sampler writes this as user plus system, so the three appear together or not at all.
inline constexpr std::string_view cpuTotal = "cpu.total";

inline constexpr std::string_view memoryActive = "memory.active";
inline constexpr std::string_view memoryInactive = "memory.inactive";
inline constexpr std::string_view memoryWired = "memory.wired";
inline constexpr std::string_view memoryCompressed = "memory.compressed";
inline constexpr std::string_view memoryFree = "memory.free";
inline constexpr std::string_view memoryPhysical = "memory.physical";
// A level of 1, 2 or 4, unlike the byte counts around it.
inline constexpr std::string_view memoryPressureLevel = "memory.pressureLevel";
inline constexpr std::string_view memorySwap = "memory.swap";

// The digit is the position in the load-average array, not a number of minutes.
inline constexpr std::string_view load1 = "load.0";
inline constexpr std::string_view load5 = "load.1";
inline constexpr std::string_view load15 = "load.2";

inline constexpr std::string_view storageTotal = "storage.total";
// Filled from the volume's `available`, while the next key takes `availableForImportant`.
inline constexpr std::string_view storageRaw = "storage.raw";
inline constexpr std::string_view storageImportant = "storage.important";

// This, external and charging hold 0 or 1.
inline constexpr std::string_view batteryPresent = "battery.present";
inline constexpr std::string_view batteryCharge = "battery.charge";
inline constexpr std::string_view batteryExternal = "battery.external";
inline constexpr std::string_view batteryCharging = "battery.charging";
inline constexpr std::string_view batteryMinutes = "battery.minutes";

inline constexpr std::string_view wifiRSSI = "wifi.rssi";
inline constexpr std::string_view wifiNoise = "wifi.noise";
inline constexpr std::string_view wifiSNR = "wifi.snr";
inline constexpr std::string_view wifiRate = "wifi.rate";
inline constexpr std::string_view wifiChannel = "wifi.channel";

} // namespace tallyvane::MetricKeys
