#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "BandwidthCore/ProcessTrafficSource.h"
#include "BandwidthCore/SocketTrafficAccumulator.h"
#include "MeterCore/FileDescriptor.h"
#include "Platform/Linux/ProcTextFormats.h"
#include "Platform/Linux/SockDiagDestroyListener.h"
#include "Platform/Linux/SocketOwnerCache.h"
#include "Platform/Linux/SocketOwnerNames.h"

namespace tallyvane {

// Per-process TCP traffic on Linux: socket diagnostics give each socket's received and
// acknowledged bytes, /proc/<pid>/fd gives its owner, the socket-destroy groups give the final
// counters of closed sockets, and the accumulator keeps per-process totals that survive closed
// sockets. Connections between loopback addresses are left out, as the interface totals leave out
// the loopback interface. Bytes no process can be credited with (sockets of processes this user
// cannot inspect, sockets that opened and closed between two passes) make the unattributed row.
// The sockets are those of the network namespace of the thread that creates the source.
//
// Listing every socket walks the kernel's whole connection table, which costs about a millisecond
// even with no socket in it. So a pass lists only when a connection may have opened since the
// last one (the namespace's TCP opening counters moved, or moved before the last pass: an
// accepted connection is counted a moment before it enters the table; a socket never listed was
// destroyed; destructions were lost; the counters cannot be read) or the last listing is older
// than kMaxListingAge; otherwise it asks for the sockets it knows one by one.
class SocketTrafficSource final : public ProcessTrafficSource {
public:
    static constexpr std::chrono::seconds kMaxListingAge { 30 };

    static constexpr const char* kClosedSocketsNotSeen
        = "Traffic of connections that close between two passes is not counted in this session.";
    static constexpr const char* kCloseNoticesLost
        = "Traffic of some connections that closed while the system was busy is not counted in this session.";

    // `destroyed`: where closed sockets are heard of; the kernel's socket-destroy groups unless a
    // test scripts them.
    explicit SocketTrafficSource(std::unique_ptr<SocketDestroyFeed> destroyed = nullptr);

    // The unattributed row, then one row per process. Throws MeterError::unavailable with the
    // per-app sentence when the kernel cannot be asked. An empty socket table is a valid snapshot.
    std::vector<ProcessTraffic> read(std::stop_token stop) override;

    // kClosedSocketsNotSeen when the socket-destroy groups could not be joined; kCloseNoticesLost
    // from the first pass on that found destructions lost (said once, it stands for the session).
    std::optional<std::string> notice() const override;

    // Passes that listed every socket; lets tests see when the known sockets were asked for alone.
    std::size_t listings() const { return m_listings; }

private:
    std::optional<ProcTextFormats::TcpOpenings> readOpenings();
    bool mustList(const std::optional<ProcTextFormats::TcpOpenings>& openings,
        const SocketDestroyFeed::Destroyed& destroyed, std::chrono::steady_clock::time_point now) const;

    std::mutex m_mutex;
    std::unique_ptr<SocketDestroyFeed> m_destroyed;
    std::vector<ClosedSocket> m_closed; // drained, not yet counted
    bool m_closedComplete = true; // m_closed holds every destruction since the last counted pass
    std::atomic<bool> m_noticesLost = false;
    SocketOwnerCache m_owners;
    SocketTrafficAccumulator m_accumulator;
    SocketOwnerNames m_names;
    std::size_t m_ownerScans = 0; // the owner cache's scans when the names were last checked
    FileDescriptor m_snmp; // this namespace's /proc/net/snmp, kept open
    std::string m_snmpText;
    std::optional<ProcTextFormats::TcpOpenings> m_openings; // read before the last pass's sockets
    bool m_openingsMoved = true; // between the two passes before
    std::vector<TcpSocketCounters> m_known; // the last pass's sockets, loopback ones left out
    // Known to the pass before the last and missing from the last: destroyed after its drain, so
    // their notices come with the next one and tell of no socket the passes missed.
    std::unordered_set<std::uint64_t> m_vanished;
    std::optional<std::chrono::steady_clock::time_point> m_listedAt;
    std::size_t m_listings = 0;
};

} // namespace tallyvane
