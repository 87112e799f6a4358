#pragma once

#include <optional>
#include <string_view>

#include "MeterCore/CPUCounters.h"

namespace tallyvane::ProcStat {

// The aggregate "cpu" line of /proc/stat's text mapped to CPUCounters' four counters: system
// takes irq, softirq and steal, idle takes iowait; guest time is already inside user. No value
// when the line is missing, has fewer than four numbers, or holds something that is not a number.
std::optional<CPUCounters::Ticks> cpuTicks(std::string_view text);

} // namespace tallyvane::ProcStat
