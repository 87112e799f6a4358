#pragma once

#include <cstdint>
#include <string>

#include "BandwidthCore/ProcessOrigin.h"

namespace tallyvane {

// One process's cumulative traffic and, once compared with a previous snapshot, its rates.
struct ProcessTraffic {
    std::string name;
    std::int64_t pid = 0;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    double download = 0; // bytes per second
    double upload = 0;
    ProcessOrigin origin {}; // empty when the source cannot tell
    // Once compared: the bytes moved since the previous snapshot, which the rates are made of.
    // Consumers add these up; a row is never a baseline to them (see ProcessTrafficSampler::sample).
    std::uint64_t receivedInInterval = 0;
    std::uint64_t sentInInterval = 0;

    // The row of the bytes no process could be credited with: sockets that opened and closed
    // between two passes, and sockets of processes this user may not inspect. Pid 0 is no process.
    static constexpr const char* kUnattributedName = "Unattributed traffic";
    static ProcessTraffic unattributed() { return ProcessTraffic { kUnattributedName, 0 }; }
    bool isUnattributed() const { return pid == 0 && name == kUnattributedName; }

    // "812:Safari": keys snapshots and the per-process accounting.
    std::string id() const;
    bool operator==(const ProcessTraffic&) const = default;
};

} // namespace tallyvane
