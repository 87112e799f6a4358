#pragma once

#include <stop_token>
#include <vector>

#include "BandwidthCore/ProcessTraffic.h"

namespace tallyvane {

// Where per-process cumulative counters come from; one implementation per platform.
class ProcessTrafficSource {
public:
    virtual ~ProcessTrafficSource() = default;
    // One snapshot of cumulative rows (rates zero). Throws MeterError when the platform cannot be
    // read, Cancelled when the token stops the read.
    virtual std::vector<ProcessTraffic> read(std::stop_token stop) = 0;
};

} // namespace tallyvane
