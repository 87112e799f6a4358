#pragma once

#include <optional>
#include <string>
#include <vector>

#include "MeterCore/Calendar.h"
#include "MeterCore/ProcessUsageArchive.h"
#include "MeterCore/ProcessUsageSnapshot.h"
#include "SystemCore/SystemReadings.h"
#include "Tallyvane/Charts/ClockText.h"

// What the system page's sections share: the machine's size, the summary line and the order that
// gives applications their colours. Pure.
namespace tallyvane::SystemPageFrame {

// The latest "memory.physical", else the machine's own size.
double physicalMemory(const SystemReadings::Values& latest, double machineBytes);

// How many of the archive's buckets start at `start` or later (all without a start). For one
// archive, two starts with the same count select the same buckets.
std::size_t bucketsFrom(const ProcessUsageArchive& archive, std::optional<Date> start);

// "8 cores · 16 GB · updated 14:05 · estimates"; the last two parts only with a snapshot.
std::string machineSummary(int processors, double physicalMemory, const std::optional<ProcessUsageSnapshot>& snapshot,
    const Calendar& calendar, ClockText::HourCycle cycle);

// The applications that get palette colours: the six largest by memory, then the five busiest,
// each name once, in that order. A name's position (modulo 8) picks its colour; others are gray.
class AppColorOrder {
public:
    explicit AppColorOrder(const std::optional<ProcessUsageSnapshot>& snapshot);
    std::optional<std::size_t> paletteIndex(const std::string& name) const;
    const std::vector<std::string>& names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};

} // namespace tallyvane::SystemPageFrame
