#pragma once

#include <mutex>

#include "BandwidthCore/ProcessTrafficSource.h"
#include "BandwidthCore/SocketTrafficAccumulator.h"
#include "Platform/Linux/SocketOwnerCache.h"

namespace tallyvane {

// Per-process TCP traffic on Linux: socket diagnostics give each socket's received and
// acknowledged bytes, /proc/<pid>/fd gives its owner, and the accumulator keeps per-process
// totals that survive closed sockets. Sockets of processes this user cannot inspect are left out.
class SocketTrafficSource final : public ProcessTrafficSource {
public:
    // Throws MeterError::unavailable with the per-app sentence when the kernel cannot be asked.
    std::vector<ProcessTraffic> read(std::stop_token stop) override;

private:
    std::mutex m_mutex;
    SocketOwnerCache m_owners;
    SocketTrafficAccumulator m_accumulator;
};

} // namespace tallyvane
