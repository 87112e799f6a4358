#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "BandwidthCore/ProcessOrigin.h"

namespace tallyvane {

// The name each socket owner's traffic is credited under (SocketOwnerMap::creditedName) and its
// origin, read once per process from one read of its exe link and arguments. Kept by pid and the
// process's start time, so that a pid the kernel hands to a new process is named afresh.
class SocketOwnerNames {
public:
    struct Owner {
        std::optional<std::uint64_t> startTicks;
        std::string name;
        ProcessOrigin origin;
    };

    explicit SocketOwnerNames(std::filesystem::path proc = "/proc")
        : m_proc(std::move(proc))
    {
    }

    const Owner& owner(std::int64_t pid);

    // Forgets the owners not in `livePids`. After the owner cache scanned (`scanned`), also those
    // whose pid now names another process: a reused pid comes with sockets the cache had to look
    // for, so without a scan every remembered pid is still the process that was named.
    void forget(const std::set<std::int64_t>& livePids, bool scanned);

    // How many owners were read; lets tests see what was read afresh.
    std::size_t reads() const { return m_reads; }

private:
    std::filesystem::path m_proc;
    std::unordered_map<std::int64_t, Owner> m_owners; // by pid
    std::size_t m_reads = 0;
};

} // namespace tallyvane
