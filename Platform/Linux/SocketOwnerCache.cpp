#include "Platform/Linux/SocketOwnerCache.h"

namespace tallyvane {

bool SocketOwnerCache::isCurrent(const std::vector<std::uint64_t>& inodes, const std::set<std::int64_t>& livePids,
    std::chrono::steady_clock::time_point now) const
{
    if (!m_scannedAt || now - *m_scannedAt >= kMaxAge || now < *m_scannedAt)
        return false;
    for (const auto inode : inodes) {
        if (const auto owner = m_owners.find(inode); owner != m_owners.end()) {
            if (!livePids.contains(owner->second))
                return false;
        } else if (!m_unowned.contains(inode)) {
            return false;
        }
    }
    return true;
}

SocketOwnerCache::Owners SocketOwnerCache::resolve(const std::vector<std::uint64_t>& inodes, std::stop_token stop,
    std::chrono::steady_clock::time_point now)
{
    Owners result;
    result.livePids = SocketOwnerMap::listPids();
    if (!isCurrent(inodes, result.livePids, now)) {
        auto scanned = SocketOwnerMap::scan(stop);
        m_owners = std::move(scanned.ownerOfInode);
        result.livePids = std::move(scanned.livePids);
        m_scannedAt = now;
        ++m_scans;
        m_unowned.clear();
        for (const auto inode : inodes) {
            if (!m_owners.contains(inode))
                m_unowned.insert(inode);
        }
    }
    // Only this pass's sockets are kept, so the cache never outgrows the socket table.
    const std::unordered_set<std::uint64_t> current(inodes.begin(), inodes.end());
    std::erase_if(m_owners, [&current](const auto& entry) { return !current.contains(entry.first); });
    std::erase_if(m_unowned, [&current](std::uint64_t inode) { return !current.contains(inode); });
    result.ownerOfInode = m_owners;
    return result;
}

} // namespace tallyvane
