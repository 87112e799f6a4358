#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "BandwidthCore/NetworkIdentity.h"
#include "BandwidthCore/SpeedTestResult.h"
#include "BandwidthCore/TrafficSample.h"
#include "MeterCore/Date.h"
#include "MeterCore/InternetCheck.h"
#include "Tallyvane/Kit/MenuKitRules.h"

// What the bandwidth dropdown's status row, rate tiles and speed-test row show. Pure; main thread.
namespace tallyvane::BandwidthMenu {

struct Chip {
    std::string text;
    ChipTone tone = ChipTone::plain;
    std::string toolTip;
    bool operator==(const Chip&) const = default;
};

// The first connection's symbol and label, and the offline, signal and response-time chips.
struct StatusRow {
    std::string symbol;
    std::string label;
    std::vector<Chip> chips;
    bool operator==(const StatusRow&) const = default;
};

inline constexpr std::size_t kResponseChecks = 5;
inline constexpr std::size_t kSparklineSamples = 40;

// `rssi` is the system monitor's "wifi.rssi" reading, if any; `flowing` whether the shown rates
// are above zero. Bytes that flow say the machine has a link, whatever the connection list says;
// whether the internet answers is the last check's alone ("Offline" after a failed one).
StatusRow statusRow(const std::vector<NetworkIdentity::Connection>& connections,
    const std::optional<bool>& internetAvailable, std::optional<double> rssi, const std::vector<InternetCheck>& checks,
    bool flowing = false);

// The upper middle of the successful response times among the last five checks; none without one.
std::optional<double> medianResponse(const std::vector<InternetCheck>& checks);

// The download (or upload) of the last 40 samples, oldest first.
std::vector<double> sparkline(const std::deque<TrafficSample>& samples, bool download);

// The speed-test row's state: "Testing…" while one runs, the last run's failure, the newest result,
// else "Not run yet".
struct SpeedTestState {
    bool running = false;
    std::string figures; // "120↓ 36↑" for a result
    std::string detail; // "Mbps · 5 minutes ago" for a result, else the message
    bool operator==(const SpeedTestState&) const = default;
};
SpeedTestState speedTestState(
    bool running, const std::vector<SpeedTestResult>& tests, const std::optional<std::string>& message, Date now);

// "now", "2 minutes ago", "yesterday", "3 days ago", "last week"... for a moment before `now`.
std::string relativeDate(Date date, Date now);

} // namespace tallyvane::BandwidthMenu
