#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Date.h"
#include "Tallyvane/System/SystemMenuStyle.h"
#include "Tallyvane/System/SystemMonitor.h"

namespace tallyvane {

class SystemMenuPreferences;

// What one update of the system item draws: the readings taken afresh from the monitor and the
// choices of the preferences. A figure that is missing or not a finite number is none.
struct SystemMenuFigures {
    static constexpr std::size_t kHistoryLength = 16;

    std::optional<double> cpu; // the 30-s average
    std::vector<double> cpuHistory; // the last 16 readings, oldest first
    std::optional<double> memory; // percent used
    std::optional<double> swap; // bytes; 0 when the figure is absent
    std::optional<SystemMonitor::PressureLevel> pressure;
    SystemMenuStyle style = SystemMenuStyle::compact;
    double fontSize = 12;
    bool showsCPU = true;
    bool showsMemory = true;

    static SystemMenuFigures read(const SystemMonitor& monitor, const SystemMenuPreferences& preferences, Date now);

    // "37%", or "—".
    std::string cpuText() const;
    std::string memoryText() const;
    // "1.2G swap", "12G swap", "— swap".
    std::string swapText() const;
    // Under warning or critical pressure.
    bool pressured() const;
    // The inputs of the image in its style, rounded as drawn: an update whose key is unchanged
    // draws nothing (the swap belongs to the numbers style, the history to the graph).
    std::string signature() const;
    // Whether `other`'s signature is this one's, without making either.
    bool sameSignature(const SystemMenuFigures& other) const;
    // "System", "CPU 23% (30-second average)", "Memory 61% used · pressure Normal · 1.2 GB swap".
    std::string toolTip() const;
};

} // namespace tallyvane
