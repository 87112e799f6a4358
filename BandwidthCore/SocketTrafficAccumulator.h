#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "BandwidthCore/ProcessTraffic.h"

namespace tallyvane {

// One open socket's lifetime byte counters and the process that holds it.
struct SocketObservation {
    std::uint64_t socket = 0; // the kernel's unique socket cookie
    std::int64_t pid = 0;
    std::string name;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    bool operator==(const SocketObservation&) const = default;
};

// Sums per-socket counters into per-process cumulative counters that never go back: what a
// socket moved stays with its process after the socket closes. Not thread-safe.
class SocketTrafficAccumulator {
public:
    // A socket missing from a pass is remembered this many passes more: the kernel's socket
    // walk can skip a socket while others open and close, and forgetting it would count its
    // whole history again when it shows up in the next pass.
    static constexpr int kPassesToRemember = 3;

    // Adds what each socket moved since it was last seen (all of it for a new socket), forgets
    // sockets missing for more than kPassesToRemember passes and processes not in `livePids`,
    // and returns one row per known process in pid order.
    std::vector<ProcessTraffic> update(
        const std::vector<SocketObservation>& sockets, const std::set<std::int64_t>& livePids);

private:
    struct SocketState {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        int missedPasses = 0;
    };
    std::unordered_map<std::uint64_t, SocketState> m_sockets;
    // Keyed by pid first so rows come out in pid order; the name tells a reused pid apart.
    std::map<std::pair<std::int64_t, std::string>, ProcessTraffic> m_processes;
};

} // namespace tallyvane
