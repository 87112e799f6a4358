#pragma once

#include <map>
#include <string>
#include <vector>

#include "SystemCore/SystemReadings.h"
#include "Tallyvane/System/Analysis/AnalysisTexts.h"
#include "Tallyvane/System/Analysis/AnalysisTile.h"
#include "Tallyvane/System/Analysis/GaugeHistoryContent.h"

namespace tallyvane {

// What the Wi-Fi link card shows, from the monitor's latest readings and their last-seen times.
struct WiFiLinkContent {
    static constexpr const char* kNoLink
        = "No current Wi-Fi link measurements. Ethernet, inactive Wi-Fi and restricted access can produce this "
          "state; network traffic measurements continue independently.";
    static constexpr const char* kClosing
        = "Link rate is the negotiated Wi-Fi rate, not internet speed. RSSI and noise are raw dBm; SNR is their "
          "difference. No network name or access-point identifier is collected by this new history.";

    bool hasLink = false; // a current "wifi.rssi"; without it only the no-link text stands
    std::vector<AnalysisTile> tiles;
    std::string channel;
    std::string observed; // "Observed <time> · every 15 seconds"

    static WiFiLinkContent make(const SystemReadings::Values& latest,
        const std::map<std::string, Date, std::less<>>& observed, const AnalysisTexts::TimeStyle& style);

    // The two history cards of the page over [start, end).
    static GaugeHistorySpec signalHistory(Date start, Date end);
    static GaugeHistorySpec rateHistory(Date start, Date end);
};

} // namespace tallyvane
