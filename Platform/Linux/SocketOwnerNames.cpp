/*
 * Reads a process's credited name, origin and start time on first request and keeps them until a
 * pass finds the pid gone or, after a scan, restarted.
 */
#include "Platform/Linux/SocketOwnerNames.h"

#include "Platform/Linux/ProcessOriginReader.h"
#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane {

const SocketOwnerNames::Owner& SocketOwnerNames::owner(std::int64_t pid)
{
    auto it = m_owners.find(pid);
    if (it == m_owners.end()) {
        ++m_reads;
        auto [name, origin] = ProcessOriginReader::readNamed(pid, m_proc);
        it = m_owners
                 .emplace(pid,
                     Owner { ProcessOriginReader::startTicks(pid, m_proc),
                         SocketOwnerMap::creditedName(pid, std::move(name), m_proc), std::move(origin) })
                 .first;
    }
    // Later insertions leave this reference valid, as unordered_map never moves its elements;
    // forget may end it.
    return it->second;
}

void SocketOwnerNames::forget(const std::set<std::int64_t>& livePids, bool scanned)
{
    std::erase_if(m_owners, [&](const auto& entry) {
        // An unreadable start time is nullopt, which drops an entry stored with ticks but keeps
        // one stored without.
        return !livePids.contains(entry.first)
            || (scanned && ProcessOriginReader::startTicks(entry.first, m_proc) != entry.second.startTicks);
    });
}

} // namespace tallyvane
