#pragma once

#include <array>
#include <chrono>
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

// The far end of a connection as the kernel gives it: the address (an IPv4 one in the first word)
// and the port, both in network byte order. Family 0: not known.
struct RemoteEndpoint {
    std::uint8_t family = 0;
    std::array<std::uint32_t, 4> address {};
    std::uint16_t port = 0;
    bool operator==(const RemoteEndpoint&) const = default;
};

struct RemoteEndpointHash {
    std::size_t operator()(const RemoteEndpoint& endpoint) const;
};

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
    RemoteEndpoint remote {};
    bool operator==(const SocketObservation&) const = default;
};

// A socket the kernel destroyed, with its final counters.
struct ClosedSocket {
    std::uint64_t socket = 0;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    RemoteEndpoint remote {};
    bool operator==(const ClosedSocket&) const = default;
};

// Sums per-socket counters into per-process cumulative counters that never go back: what a
// socket moved stays with its process after the socket closes, and what it moves until its
// destruction (orphaned or not) goes to the owner it had when last held, by cookie. A socket that
// opened and closed between two passes was never seen held: its bytes go to the one live process
// that held a connection to the same remote address and port within kEndpointMemory, when exactly
// one did, it was seen there by an earlier pass than this one, and none of its connections there
// was seen by two passes (a process that downloads over one short connection after another; one
// whose connection there lasts may share the server with processes never seen); otherwise, as
// the bytes of sockets whose owner was never known, to the unattributed row. So every byte is
// counted once. Not thread-safe.
class SocketTrafficAccumulator {
public:
    // Without a complete account of destructions (none at all, or some were lost), a socket
    // missing from a pass is remembered this many passes more: the kernel's socket walk can skip
    // a socket while others open and close, and forgetting it would count its whole history again
    // when it shows up in the next pass. A process that has exited is kept as long after its last
    // bytes, and as long as a socket of its own waits for its destruction, so that they are
    // reported under its name.
    static constexpr int kPassesToRemember = 3;
    // How long a process counts as a remote endpoint's holder after its last connection there
    // was seen.
    static constexpr std::chrono::seconds kEndpointMemory { 60 };

    // Adds what each open socket moved since it was last seen (all of it for a new socket) and
    // what each closed one moved since then, and returns the unattributed row followed by one row
    // per known process in pid order: cumulative counters from the process's first bytes on.
    // `everyClosedReported`: `closed` holds every socket destroyed since the previous pass, so a
    // socket missing from `sockets` is still open and stays known until its destruction comes.
    // `now` times the holders of remote endpoints.
    std::vector<ProcessTraffic> update(const std::vector<SocketObservation>& sockets,
        const std::vector<ClosedSocket>& closed, const std::set<std::int64_t>& livePids, bool everyClosedReported,
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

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
    };
    struct ProcessState {
        ProcessTraffic row;
        int quietPasses = 0; // passes since it last grew
    };

    void credit(const ProcessKey& owner, std::uint64_t received, std::uint64_t sent);
    // The pass's holders of remote endpoints, and those older than kEndpointMemory forgotten.
    void noteHolders(const std::vector<SocketObservation>& sockets, std::chrono::steady_clock::time_point now);
    // The one live process that held a connection to `remote` within kEndpointMemory, seen there
    // before this pass; none when no process or more than one did, or one held a connection there
    // that two passes saw.
    ProcessKey soleHolder(const RemoteEndpoint& remote, const std::set<std::int64_t>& livePids) const;

    std::unordered_map<std::uint64_t, SocketState> m_sockets;
    std::unordered_map<std::uint64_t, int> m_closed; // cookie -> passes it is still remembered
    // The name tells a reused pid apart.
    std::map<ProcessKey, ProcessState> m_processes;
    ProcessTraffic m_unattributed = ProcessTraffic::unattributed();
    // When each process was last seen holding a connection to a remote endpoint.
    struct Holder {
        ProcessKey owner;
        std::chrono::steady_clock::time_point seenAt;
        std::uint64_t firstPass = 0; // the pass that first saw it there
        bool longConnection = false; // a connection there was seen by two passes
    };
    std::unordered_map<RemoteEndpoint, std::vector<Holder>, RemoteEndpointHash> m_holders;
    std::uint64_t m_passes = 0;
};

} // namespace tallyvane
