#pragma once

#include <optional>
#include <stop_token>
#include <string>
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
    // A standing sentence on what this source cannot see in this session, shown beside its rows.
    virtual std::optional<std::string> notice() const { return std::nullopt; }
};

} // namespace tallyvane
