#include "BandwidthCore/SocketTrafficAccumulator.h"

namespace tallyvane {

namespace {

// Socket counters only grow; a lower value (a recycled cookie) starts again from zero.
std::uint64_t grown(std::uint64_t now, std::uint64_t before)
{
    return now >= before ? now - before : now;
}

} // namespace

std::vector<ProcessTraffic> SocketTrafficAccumulator::update(
    const std::vector<SocketObservation>& sockets, const std::set<std::int64_t>& livePids)
{
    std::unordered_map<std::uint64_t, SocketState> seen;
    seen.reserve(sockets.size());
    for (const auto& socket : sockets) {
        if (!seen.try_emplace(socket.socket, SocketState { socket.received, socket.sent }).second)
            continue; // a socket shared by two processes counts for the first one only
        SocketState before;
        if (const auto it = m_sockets.find(socket.socket); it != m_sockets.end())
            before = it->second;
        auto& process = m_processes[{ socket.pid, socket.name }];
        process.name = socket.name;
        process.pid = socket.pid;
        process.received += grown(socket.received, before.received);
        process.sent += grown(socket.sent, before.sent);
    }
    for (auto& [cookie, state] : m_sockets) {
        if (!seen.contains(cookie) && state.missedPasses < kPassesToRemember)
            seen.try_emplace(cookie, SocketState { state.received, state.sent, state.missedPasses + 1 });
    }
    m_sockets = std::move(seen);
    std::erase_if(m_processes, [&livePids](const auto& entry) { return !livePids.contains(entry.first.first); });

    std::vector<ProcessTraffic> rows;
    rows.reserve(m_processes.size());
    for (const auto& [key, row] : m_processes)
        rows.push_back(row);
    return rows;
}

} // namespace tallyvane
