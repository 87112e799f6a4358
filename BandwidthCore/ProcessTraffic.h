#pragma once

#include <cstdint>
#include <string>

namespace tallyvane {

// One process's cumulative traffic and, once compared with a previous snapshot, its rates.
struct ProcessTraffic {
    std::string name;
    std::int64_t pid = 0;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    double download = 0; // bytes per second
    double upload = 0;

    // "812:Safari": keys snapshots and the per-process accounting.
    std::string id() const;
    bool operator==(const ProcessTraffic&) const = default;
};

} // namespace tallyvane
