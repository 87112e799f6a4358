#include "Platform/Linux/SocketTrafficSource.h"

#include <algorithm>
#include <unordered_set>

#include <fcntl.h>

#include "BandwidthCore/ProcessTrafficSampler.h"
#include "MeterCore/MeterError.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/SockDiagReader.h"

namespace tallyvane {

SocketTrafficSource::SocketTrafficSource(std::unique_ptr<SocketDestroyFeed> destroyed)
    : m_destroyed(destroyed ? std::move(destroyed) : std::make_unique<SockDiagDestroyListener>())
    // The thread's own namespace, as for the destroy groups; the open file stays with it.
    , m_snmp(::open("/proc/thread-self/net/snmp", O_RDONLY | O_CLOEXEC))
{
}

std::optional<ProcTextFormats::TcpOpenings> SocketTrafficSource::readOpenings()
{
    if (m_snmp.get() < 0)
        return std::nullopt;
    // About 1.3 KB; a text that fills the buffer may have been cut.
    m_snmpText.resize(16 * 1024);
    const auto text = ProcFile::rereadRecord(m_snmp.get(), m_snmpText);
    if (!text || text->size() == m_snmpText.size())
        return std::nullopt;
    return ProcTextFormats::tcpOpenings(*text);
}

bool SocketTrafficSource::mustList(const std::optional<ProcTextFormats::TcpOpenings>& openings,
    const SocketDestroyFeed::Destroyed& destroyed, std::chrono::steady_clock::time_point now) const
{
    if (!openings || openings != m_openings || m_openingsMoved || !m_listedAt || now - *m_listedAt >= kMaxListingAge)
        return true;
    // Without every destruction a socket could have closed and another opened unseen.
    if (destroyed.overflowed || !m_destroyed->listening())
        return true;
    if (destroyed.sockets.empty())
        return false;
    auto known = m_vanished;
    for (const auto& socket : m_known)
        known.insert(socket.cookie);
    return std::ranges::any_of(destroyed.sockets,
        [&known](const TcpSocketCounters& socket) { return !socket.loopback && !known.contains(socket.cookie); });
}

std::optional<std::string> SocketTrafficSource::notice() const
{
    if (!m_destroyed->listening())
        return kClosedSocketsNotSeen;
    if (m_noticesLost)
        return kCloseNoticesLost;
    return std::nullopt;
}

std::vector<ProcessTraffic> SocketTrafficSource::read(std::stop_token stop)
{
    std::lock_guard lock(m_mutex);
    // Destructions first: a socket destroyed after this drain is either still in the dump below
    // or reported by the next pass's drain, never lost in between. What a failed or cancelled pass
    // drained waits for the next one.
    const auto destroyed = m_destroyed->drain(stop);
    for (const auto& socket : destroyed.sockets) {
        if (socket.loopback)
            continue;
        if (m_closed.size() < SockDiagReader::kMaxSockets)
            m_closed.push_back({ socket.cookie, socket.bytesReceived, socket.bytesAcked });
        else
            m_closedComplete = false;
    }
    // Lost notices: the dump below, taken after the drain, is the full picture to resynchronise
    // with. A known socket missing from it may have closed unseen; the accumulator forgets it
    // after a few passes instead of waiting for a destruction that will not come, and what it
    // moved since it was last seen cannot be counted.
    if (destroyed.overflowed) {
        m_closedComplete = false;
        m_noticesLost = true;
    }
    // The counters are read before the sockets: a connection that opens after this read moves them
    // for the next pass.
    const auto openings = readOpenings();
    const auto previous = m_openings;
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::vector<TcpSocketCounters>> sockets;
    if (!mustList(openings, destroyed, now))
        sockets = SockDiagReader::reread(m_known, stop);
    if (!sockets) {
        // A failed or cancelled listing is tried again by the next pass.
        m_openings.reset();
        m_openingsMoved = true;
        sockets = SockDiagReader::read(stop);
        if (!sockets)
            throw MeterError::unavailable(ProcessTrafficSampler::kUnavailable);
        ++m_listings;
        m_listedAt = now;
    }
    m_openingsMoved = openings != previous;
    m_openings = openings;
    std::unordered_set<std::uint64_t> present;
    for (const auto& socket : *sockets)
        present.insert(socket.cookie);
    m_vanished.clear();
    for (const auto& socket : m_known) {
        if (!present.contains(socket.cookie))
            m_vanished.insert(socket.cookie);
    }
    m_known.clear();
    std::ranges::copy_if(*sockets, std::back_inserter(m_known), [](const auto& socket) { return !socket.loopback; });

    std::vector<std::uint64_t> inodes;
    inodes.reserve(sockets->size());
    for (const auto& socket : *sockets) {
        if (!socket.loopback && socket.inode != 0)
            inodes.push_back(socket.inode);
    }
    const auto& owners = m_owners.resolve(inodes, stop);
    m_names.forget(owners.livePids, m_owners.scans() != m_ownerScans);
    m_ownerScans = m_owners.scans();

    std::vector<SocketObservation> observations;
    observations.reserve(inodes.size());
    std::unordered_set<std::int64_t> withOrigin;
    for (const auto& socket : *sockets) {
        if (socket.loopback)
            continue;
        if (socket.inode == 0) {
            SocketObservation orphan { socket.cookie, 0, {}, socket.bytesReceived, socket.bytesAcked };
            orphan.orphaned = true;
            observations.push_back(std::move(orphan));
            continue;
        }
        const auto found = owners.ownerOfInode.find(socket.inode);
        if (found == owners.ownerOfInode.end()) {
            observations.push_back({ socket.cookie, 0, {}, socket.bytesReceived, socket.bytesAcked });
            continue;
        }
        const auto& owner = m_names.owner(found->second);
        SocketObservation observation { socket.cookie, found->second, owner.name, socket.bytesReceived,
            socket.bytesAcked };
        // One copy of a process's origin per pass is enough; its other sockets go without.
        if (withOrigin.insert(found->second).second)
            observation.origin = owner.origin;
        observations.push_back(std::move(observation));
    }
    auto rows
        = m_accumulator.update(observations, m_closed, owners.livePids, m_destroyed->listening() && m_closedComplete);
    m_closed.clear();
    m_closedComplete = true;
    return rows;
}

} // namespace tallyvane
