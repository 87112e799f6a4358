#include "Platform/Linux/SocketOwnerCache.h"

namespace tallyvane {

bool SocketOwnerCache::isCurrent(const std::vector<std::uint64_t>& inodes, const std::set<std::int64_t>& livePids,
    std::chrono::steady_clock::time_point now) const
{
    // Without a socket there is no owner to find, however old the last scan: a machine at rest
    // that holds none reads no descriptor.
    if (inodes.empty())
        return true;
    if (!m_scannedAt || now - *m_scannedAt >= kMaxAge || now < *m_scannedAt)
        return false;
    for (const auto inode : inodes) {
        if (const auto owner = m_owners.find(inode); owner != m_owners.end() && !livePids.contains(owner->second))
            return false;
    }
    return true;
}

std::set<std::int64_t> SocketOwnerCache::scanAll(
    const std::vector<std::uint64_t>& inodes, std::stop_token stop, std::chrono::steady_clock::time_point now)
{
    std::set<std::int64_t> holders;
    for (const auto& [inode, pid] : m_owners)
        holders.insert(pid);
    auto scanned = SocketOwnerMap::scan(stop, m_proc, holders);
    m_owners = std::move(scanned.ownerOfInode);
    m_descriptors = std::move(scanned.descriptorOfInode);
    m_scannedAt = now;
    ++m_scans;
    m_processesRead += scanned.livePids.size();
    m_descriptorsRead += scanned.descriptorsRead;
    m_unowned.clear();
    for (const auto inode : inodes) {
        if (!m_owners.contains(inode))
            m_unowned.insert(inode);
    }
    return std::move(scanned.livePids);
}

void SocketOwnerCache::remember(const SocketOwnerMap& found)
{
    for (const auto& [inode, pid] : found.ownerOfInode) {
        m_owners.emplace(inode, pid);
        m_descriptors.emplace(inode, found.descriptorOfInode.at(inode));
    }
    m_processesRead += found.livePids.size();
    m_descriptorsRead += found.descriptorsRead;
}

void SocketOwnerCache::findNew(const std::vector<std::uint64_t>& inodes,
    const std::unordered_set<std::uint64_t>& current, std::set<std::int64_t>& livePids, std::stop_token stop)
{
    std::unordered_set<std::uint64_t> wanted;
    for (const auto inode : inodes) {
        if (!m_owners.contains(inode) && !m_unowned.contains(inode))
            wanted.insert(inode);
    }
    if (wanted.empty())
        return;
    const auto searched = wanted;

    // The descriptors that sockets gone since the last pass left free, in their living holders.
    SocketOwnerMap::KnownDescriptors freed;
    for (const auto& [inode, pid] : m_owners) {
        if (!current.contains(inode) && livePids.contains(pid))
            freed[pid].insert(m_descriptors.at(inode));
    }
    if (!freed.empty())
        remember(SocketOwnerMap::probe(wanted, freed, stop, m_proc));

    if (!wanted.empty()) {
        livePids = SocketOwnerMap::listPids(m_proc); // every process may hold them
        SocketOwnerMap::KnownDescriptors known; // of sockets still open, so not reused since
        std::set<std::int64_t> holders;
        for (const auto& [inode, pid] : m_owners) {
            if (current.contains(inode))
                known[pid].insert(m_descriptors.at(inode));
            if (livePids.contains(pid))
                holders.insert(pid);
        }
        std::vector<std::int64_t> order(holders.begin(), holders.end());
        order.reserve(livePids.size());
        for (const auto pid : livePids) {
            if (!holders.contains(pid))
                order.push_back(pid);
        }
        remember(SocketOwnerMap::find(wanted, order, known, stop, m_proc));
    }
    ++m_scans;
    // Not found after all were read: another user's, remembered so as not to search again.
    for (const auto inode : searched) {
        if (!m_owners.contains(inode))
            m_unowned.insert(inode);
    }
}

const SocketOwnerCache::Owners& SocketOwnerCache::resolve(
    const std::vector<std::uint64_t>& inodes, std::stop_token stop, std::chrono::steady_clock::time_point now)
{
    // Whether the known owners still live; the whole process list is read only when a search or
    // a scan needs it.
    std::set<std::int64_t> holders;
    for (const auto& [inode, pid] : m_owners)
        holders.insert(pid);
    m_result.livePids = SocketOwnerMap::alive(holders, m_proc);
    const std::unordered_set<std::uint64_t> current(inodes.begin(), inodes.end());
    if (isCurrent(inodes, m_result.livePids, now))
        findNew(inodes, current, m_result.livePids, stop);
    else
        m_result.livePids = scanAll(inodes, stop, now);
    // Only this pass's sockets are kept, so the cache never outgrows the socket table.
    std::erase_if(m_owners, [&current](const auto& entry) { return !current.contains(entry.first); });
    std::erase_if(m_descriptors, [&current](const auto& entry) { return !current.contains(entry.first); });
    std::erase_if(m_unowned, [&current](std::uint64_t inode) { return !current.contains(inode); });
    m_result.ownerOfInode = m_owners;
    return m_result;
}

} // namespace tallyvane
