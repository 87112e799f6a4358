#include "BandwidthCore/SocketTrafficAccumulator.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tallyvane {

namespace {

// Socket counters only grow; a lower value (a recycled cookie) starts again from zero.
std::uint64_t grown(std::uint64_t now, std::uint64_t before)
{
    return now >= before ? now - before : now;
}

} // namespace

void SocketTrafficAccumulator::credit(const ProcessKey& owner, std::uint64_t received, std::uint64_t sent)
{
    if (received == 0 && sent == 0)
        return;
    if (owner.first == 0) {
        m_unattributed.received += received;
        m_unattributed.sent += sent;
        return;
    }
    auto& process = m_processes[owner];
    process.row.pid = owner.first;
    process.row.name = owner.second;
    process.row.received += received;
    process.row.sent += sent;
    process.quietPasses = 0;
}

// A socket found without a readable holder after its owner was seen, and now orphaned or destroyed:
// its owner closed it. Up to the pass that found it unread its bytes are the owner's (that pass's
// counters were read before the owner let go); what moved after that pass is nobody's, since a
// process this user cannot read may have held it meanwhile.
void SocketTrafficAccumulator::creditLeftSocket(const SocketState& before, std::uint64_t received, std::uint64_t sent)
{
    credit(before.owner, grown(before.unreadReceived, before.received), grown(before.unreadSent, before.sent));
    credit({}, grown(received, before.unreadReceived), grown(sent, before.unreadSent));
}

std::vector<ProcessTraffic> SocketTrafficAccumulator::update(const std::vector<SocketObservation>& sockets,
    const std::vector<ClosedSocket>& closed, const std::set<std::int64_t>& livePids, bool everyClosedReported)
{
    for (auto& [key, process] : m_processes)
        ++process.quietPasses;
    for (auto it = m_closed.begin(); it != m_closed.end();)
        it = --it->second < 0 ? m_closed.erase(it) : std::next(it);

    for (const auto& socket : closed) {
        if (!m_closed.try_emplace(socket.socket, kPassesToRemember).second)
            continue; // reported twice
        SocketState before; // never seen: it lived and died between two passes
        if (const auto it = m_sockets.find(socket.socket); it != m_sockets.end()) {
            before = it->second;
            m_sockets.erase(it);
        }
        if (before.ownerUnread)
            creditLeftSocket(before, socket.received, socket.sent);
        else
            credit(before.owner, grown(socket.received, before.received), grown(socket.sent, before.sent));
    }

    std::unordered_map<std::uint64_t, SocketState> seen;
    seen.reserve(sockets.size());
    for (const auto& socket : sockets) {
        if (m_closed.contains(socket.socket))
            continue; // already counted to its end
        const auto known = m_sockets.find(socket.socket);
        SocketState before;
        if (known != m_sockets.end())
            before = known->second;
        // Still held, but its owner has no readable descriptor of it: most often it closed the
        // socket or exited between the socket walk and the descriptor scan. What it moved waits a
        // pass, which shows it orphaned or destroyed (the owner's up to this pass) or still held
        // by a process that cannot be read (nobody's).
        if (!socket.orphaned && socket.pid == 0 && before.owner.first != 0 && !before.ownerUnread) {
            before.ownerUnread = true;
            before.unreadReceived = socket.received;
            before.unreadSent = socket.sent;
            seen.try_emplace(socket.socket, before);
            continue;
        }
        if (socket.orphaned && before.ownerUnread) {
            if (seen.try_emplace(socket.socket, SocketState { socket.received, socket.sent, {} }).second)
                creditLeftSocket(before, socket.received, socket.sent);
            continue;
        }
        // An orphaned socket keeps the owner it had; one never seen held is nobody's.
        const ProcessKey owner = socket.orphaned ? before.owner
            : socket.pid != 0                    ? ProcessKey { socket.pid, socket.name }
                                                 : ProcessKey {};
        if (!seen.try_emplace(socket.socket, SocketState { socket.received, socket.sent, owner }).second)
            continue; // a socket shared by two processes counts for the first one only
        if (owner.first != 0 && before.ownerUnread) {
            // Held again by a readable process after a pass found it unread: the former owner's up
            // to that pass, the holder's from there (the same process gets both parts).
            credit(before.owner, grown(before.unreadReceived, before.received), grown(before.unreadSent, before.sent));
            before.received = before.unreadReceived;
            before.sent = before.unreadSent;
        }
        if (!socket.orphaned && owner.first != 0) {
            auto& process = m_processes[owner];
            process.row.name = socket.name;
            process.row.pid = socket.pid;
            if (socket.origin != ProcessOrigin {} && process.row.origin != socket.origin)
                process.row.origin = socket.origin;
        }
        credit(owner, grown(socket.received, before.received), grown(socket.sent, before.sent));
    }
    for (auto& [cookie, state] : m_sockets) {
        if (seen.contains(cookie))
            continue;
        // Missing: still open while every destruction is accounted for; else counted down.
        if (state.missedPasses >= 0 || !everyClosedReported)
            state.missedPasses = std::max(state.missedPasses, 0) + 1;
        if (state.missedPasses <= kPassesToRemember)
            seen.try_emplace(cookie, std::move(state));
    }
    m_sockets = std::move(seen);
    // A process that has exited stays while a socket of its own still waits for its destruction.
    std::set<ProcessKey> holders;
    for (const auto& [cookie, state] : m_sockets) {
        if (state.owner.first != 0 && !livePids.contains(state.owner.first))
            holders.insert(state.owner);
    }
    std::erase_if(m_processes, [&](const auto& entry) {
        return !livePids.contains(entry.first.first) && entry.second.quietPasses > kPassesToRemember
            && !holders.contains(entry.first);
    });

    std::vector<ProcessTraffic> rows;
    rows.reserve(m_processes.size() + 1);
    rows.push_back(m_unattributed);
    for (const auto& [key, process] : m_processes)
        rows.push_back(process.row);
    return rows;
}

} // namespace tallyvane
