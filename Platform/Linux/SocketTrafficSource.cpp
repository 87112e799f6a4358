#include "Platform/Linux/SocketTrafficSource.h"

#include "BandwidthCore/NetTopSampler.h"
#include "MeterCore/MeterError.h"
#include "Platform/Linux/ProcessOriginReader.h"
#include "Platform/Linux/SockDiagReader.h"
#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane {

SocketTrafficSource::SocketTrafficSource() = default;

std::optional<std::string> SocketTrafficSource::notice() const
{
    if (m_destroyed.listening())
        return std::nullopt;
    return kClosedSocketsNotSeen;
}

const std::pair<std::string, ProcessOrigin>& SocketTrafficSource::owner(std::int64_t pid)
{
    auto it = m_origins.find(pid);
    if (it == m_origins.end())
        it = m_origins.emplace(pid, std::pair(SocketOwnerMap::processName(pid), ProcessOriginReader::read(pid))).first;
    return it->second;
}

std::vector<ProcessTraffic> SocketTrafficSource::read(std::stop_token stop)
{
    std::lock_guard lock(m_mutex);
    // Destructions first: a socket destroyed after this drain is either still in the dump below
    // or reported by the next pass's drain, never lost in between. What a failed or cancelled pass
    // drained waits for the next one.
    for (const auto& socket : m_destroyed.drain(stop).sockets) {
        if (!socket.loopback && m_closed.size() < SockDiagReader::kMaxSockets)
            m_closed.push_back({ socket.cookie, socket.bytesReceived, socket.bytesAcked });
    }
    const auto sockets = SockDiagReader::read(stop);
    if (!sockets)
        throw MeterError::unavailable(NetTopSampler::kUnavailable);

    std::vector<std::uint64_t> inodes;
    inodes.reserve(sockets->size());
    for (const auto& socket : *sockets) {
        if (!socket.loopback)
            inodes.push_back(socket.inode);
    }
    const auto owners = m_owners.resolve(inodes, stop);
    std::erase_if(m_origins, [&owners](const auto& entry) { return !owners.livePids.contains(entry.first); });

    std::vector<SocketObservation> observations;
    observations.reserve(inodes.size());
    for (const auto& socket : *sockets) {
        if (socket.loopback)
            continue;
        const auto found = owners.ownerOfInode.find(socket.inode);
        if (found == owners.ownerOfInode.end()) {
            observations.push_back({ socket.cookie, 0, {}, socket.bytesReceived, socket.bytesAcked });
            continue;
        }
        const auto& [name, origin] = owner(found->second);
        observations.push_back({ socket.cookie, found->second, name, socket.bytesReceived, socket.bytesAcked, origin });
    }
    auto rows = m_accumulator.update(observations, m_closed, owners.livePids);
    m_closed.clear();
    return rows;
}

} // namespace tallyvane
