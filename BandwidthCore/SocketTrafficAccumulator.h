#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BandwidthCore/ProcessTraffic.h"

namespace tallyvane {

// One socket's lifetime byte counters and the process that holds it (pid 0: none could be read).
struct SocketObservation {
    std::uint64_t socket = 0; // the kernel's unique socket cookie
    std::int64_t pid = 0;
    std::string name;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    ProcessOrigin origin {};
    bool operator==(const SocketObservation&) const = default;
};

// A socket the kernel destroyed, with its final counters.
struct ClosedSocket {
    std::uint64_t socket = 0;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    bool operator==(const ClosedSocket&) const = default;
};

// Sums per-socket counters into per-process cumulative counters that never go back: what a
// socket moved stays with its process after the socket closes, and its last bytes, reported at
// its destruction, go to the owner it had when last seen. Bytes of sockets whose owner was never
// known go to the unattributed row, so every byte is counted once. Not thread-safe.
class SocketTrafficAccumulator {
public:
    // A socket missing from a pass is remembered this many passes more: the kernel's socket
    // walk can skip a socket while others open and close, and forgetting it would count its
    // whole history again when it shows up in the next pass. A process that has exited is kept
    // as long after its last bytes, so that they are reported.
    static constexpr int kPassesToRemember = 3;

    // Adds what each open socket moved since it was last seen (all of it for a new socket) and
    // what each closed one moved since then, and returns the unattributed row followed by one row
    // per known process in pid order. A process's first row reads zero and its bytes so far come
    // with its next row: whoever compares two readings then lays the baseline with the first and
    // counts every byte from the second, instead of losing what moved before the first.
    std::vector<ProcessTraffic> update(const std::vector<SocketObservation>& sockets,
        const std::vector<ClosedSocket>& closed, const std::set<std::int64_t>& livePids);

    // Without destruction reports: the last bytes of a closing socket are not seen.
    std::vector<ProcessTraffic> update(
        const std::vector<SocketObservation>& sockets, const std::set<std::int64_t>& livePids)
    {
        return update(sockets, {}, livePids);
    }

private:
    using ProcessKey = std::pair<std::int64_t, std::string>; // pid first, for pid order
    struct SocketState {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        int missedPasses = 0;
        ProcessKey owner; // pid 0: unattributed
    };
    struct ProcessState {
        ProcessTraffic row;
        int quietPasses = 0; // passes since it last grew
        bool shown = false; // its first, zero row was returned
    };

    void credit(const ProcessKey& owner, std::uint64_t received, std::uint64_t sent);

    std::unordered_map<std::uint64_t, SocketState> m_sockets;
    std::unordered_map<std::uint64_t, int> m_closed; // cookie -> passes it is still remembered
    // The name tells a reused pid apart.
    std::map<ProcessKey, ProcessState> m_processes;
    ProcessTraffic m_unattributed = ProcessTraffic::unattributed();
};

} // namespace tallyvane
