#pragma once

#include <cstddef>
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
    // The same for every socket of a process; a source may give it with one of them only.
    ProcessOrigin origin {};
    // Closed by its process with data still unsent, the kernel still sending it: no process holds
    // it any more, and what it moves goes on to the owner it had when last held.
    bool orphaned = false;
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
// socket moved stays with its process after the socket closes, and what it moves until its
// destruction (orphaned or not) goes to the owner it had when last held, by cookie. A socket that
// opened and closed between two passes was never seen held, and nothing about it names its
// process (a process seen talking to the same server may share it with processes never seen):
// its bytes go to the unattributed row, as do those of sockets whose owner could not be read
// twice in a row (once may be its owner letting go of it just then). So every byte is counted
// once, and never for a process that did not move it. Not thread-safe.
class SocketTrafficAccumulator {
public:
    // Without a complete account of destructions (none at all, or some were lost), a socket
    // missing from a pass is remembered this many passes more: the kernel's socket walk can skip
    // a socket while others open and close, and forgetting it would count its whole history again
    // when it shows up in the next pass. A process that has exited is kept as long after its last
    // bytes, and as long as a socket of its own waits for its destruction, so that they are
    // reported under its name.
    static constexpr int kPassesToRemember = 3;

    // Adds what each open socket moved since it was last seen (all of it for a new socket) and
    // what each closed one moved since then, and returns the unattributed row followed by one row
    // per known process in pid order: cumulative counters from the process's first bytes on.
    // `everyClosedReported`: `closed` holds every socket destroyed since the previous pass, so a
    // socket missing from `sockets` is still open and stays known until its destruction comes.
    std::vector<ProcessTraffic> update(const std::vector<SocketObservation>& sockets,
        const std::vector<ClosedSocket>& closed, const std::set<std::int64_t>& livePids, bool everyClosedReported);

    // Without destruction reports: the last bytes of a closing socket are not seen.
    std::vector<ProcessTraffic> update(
        const std::vector<SocketObservation>& sockets, const std::set<std::int64_t>& livePids)
    {
        return update(sockets, {}, livePids, false);
    }

    // How many sockets are remembered; lets tests see that none is kept for good.
    std::size_t socketsKnown() const { return m_sockets.size(); }

private:
    using ProcessKey = std::pair<std::int64_t, std::string>; // pid first, for pid order
    struct SocketState {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        ProcessKey owner; // pid 0: unattributed
        // Passes it has been missing from since a pass without a complete account of
        // destructions; -1 while it is taken to be open.
        int missedPasses = -1;
        // Held by no readable process in the last pass: the owner's counters are kept, and the
        // counters of that pass, up to which its bytes may still be the owner's.
        bool ownerUnread = false;
        std::uint64_t unreadReceived = 0;
        std::uint64_t unreadSent = 0;
    };
    struct ProcessState {
        ProcessTraffic row;
        int quietPasses = 0; // passes since it last grew
    };

    void credit(const ProcessKey& owner, std::uint64_t received, std::uint64_t sent);
    void creditLeftSocket(const SocketState& before, std::uint64_t received, std::uint64_t sent);

    std::unordered_map<std::uint64_t, SocketState> m_sockets;
    std::unordered_map<std::uint64_t, int> m_closed; // cookie -> passes it is still remembered
    // The name tells a reused pid apart.
    std::map<ProcessKey, ProcessState> m_processes;
    ProcessTraffic m_unattributed = ProcessTraffic::unattributed();
};

} // namespace tallyvane
