#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane {

// Remembers which process holds which socket between passes, so that the descriptor scan (one
// readlink per open descriptor of every readable process) runs only when something changed: a
// socket never seen before, an owner that exited, or a scan older than kMaxAge, after which fds
// handed to another process are picked up again.
class SocketOwnerCache {
public:
    static constexpr std::chrono::seconds kMaxAge { 10 };

    struct Owners {
        std::unordered_map<std::uint64_t, std::int64_t> ownerOfInode;
        std::set<std::int64_t> livePids;
    };

    // The owners of `inodes` (the sockets of this pass) and the processes alive now.
    Owners resolve(const std::vector<std::uint64_t>& inodes, std::stop_token stop,
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    // How many full scans ran; lets tests see when the cache was used.
    std::size_t scans() const { return m_scans; }

private:
    bool isCurrent(const std::vector<std::uint64_t>& inodes, const std::set<std::int64_t>& livePids,
        std::chrono::steady_clock::time_point now) const;

    std::unordered_map<std::uint64_t, std::int64_t> m_owners;
    std::unordered_set<std::uint64_t> m_unowned; // sockets of processes this user cannot inspect
    std::optional<std::chrono::steady_clock::time_point> m_scannedAt;
    std::size_t m_scans = 0;
};

} // namespace tallyvane
