#include "Platform/Linux/SocketTrafficSource.h"

#include <unordered_map>

#include "BandwidthCore/NetTopSampler.h"
#include "MeterCore/MeterError.h"
#include "Platform/Linux/SockDiagReader.h"
#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane {

std::vector<ProcessTraffic> SocketTrafficSource::read(std::stop_token stop)
{
    std::lock_guard lock(m_mutex);
    const auto sockets = SockDiagReader::read(stop);
    if (!sockets)
        throw MeterError::unavailable(NetTopSampler::kUnavailable);
    std::vector<std::uint64_t> inodes;
    inodes.reserve(sockets->size());
    for (const auto& socket : *sockets)
        inodes.push_back(socket.inode);
    const auto owners = m_owners.resolve(inodes, stop);

    std::unordered_map<std::int64_t, std::string> names;
    std::vector<SocketObservation> observations;
    observations.reserve(sockets->size());
    for (const auto& socket : *sockets) {
        const auto owner = owners.ownerOfInode.find(socket.inode);
        if (owner == owners.ownerOfInode.end())
            continue;
        const std::int64_t pid = owner->second;
        auto name = names.find(pid);
        if (name == names.end())
            name = names.emplace(pid, SocketOwnerMap::processName(pid)).first;
        observations.push_back({ socket.cookie, pid, name->second, socket.bytesReceived, socket.bytesAcked });
    }
    return m_accumulator.update(observations, owners.livePids);
}

} // namespace tallyvane
