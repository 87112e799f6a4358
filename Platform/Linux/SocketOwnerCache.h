#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane {

// Remembers which process holds which socket between passes, so that the descriptor scan (one
// readlink per open descriptor of every readable process) runs only when something changed. An
// owner that exited, or a scan older than kMaxAge, calls for a full scan, so that fds handed to
// another process are picked up; a pass without sockets reads nothing. Sockets never seen before only call for a
// search: first the descriptor numbers that sockets closed since the last pass left free (the kernel hands them out
// again first), read one by one without listing any fd folder; then, for what is still missing,
// the processes already holding sockets (where new connections mostly come from), skipping their
// descriptors of known sockets until the end. It stops once every new socket is found. Both
// give a socket shared by several processes to the same one: a process that held sockets before
// the pass first, then the lowest pid.
class SocketOwnerCache {
public:
    static constexpr std::chrono::seconds kMaxAge { 10 };

    struct Owners {
        std::unordered_map<std::uint64_t, std::int64_t> ownerOfInode;
        // The processes known to be alive now: the owners, and every process when the pass read
        // the process list (a search or a scan).
        std::set<std::int64_t> livePids;
    };

    explicit SocketOwnerCache(std::filesystem::path proc = "/proc")
        : m_proc(std::move(proc))
    {
    }

    // The owners of `inodes` (the sockets of this pass) and the processes known alive; valid until
    // the next call.
    const Owners& resolve(const std::vector<std::uint64_t>& inodes, std::stop_token stop,
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    // How many scans ran, full or for new sockets, and how many processes they read in all; lets
    // tests see when the cache was used and what a scan cost.
    std::size_t scans() const { return m_scans; }
    std::size_t processesRead() const { return m_processesRead; }
    std::size_t descriptorsRead() const { return m_descriptorsRead; }

private:
    bool isCurrent(const std::vector<std::uint64_t>& inodes, const std::set<std::int64_t>& livePids,
        std::chrono::steady_clock::time_point now) const;
    std::set<std::int64_t> scanAll(
        const std::vector<std::uint64_t>& inodes, std::stop_token stop, std::chrono::steady_clock::time_point now);
    void findNew(const std::vector<std::uint64_t>& inodes, const std::unordered_set<std::uint64_t>& current,
        std::set<std::int64_t>& livePids, std::stop_token stop);
    void remember(const SocketOwnerMap& found);

    std::filesystem::path m_proc;
    std::unordered_map<std::uint64_t, std::int64_t> m_owners;
    std::unordered_map<std::uint64_t, int> m_descriptors; // of each socket in its owner
    std::unordered_set<std::uint64_t> m_unowned; // sockets of processes this user cannot inspect
    std::optional<std::chrono::steady_clock::time_point> m_scannedAt; // of the last full scan
    Owners m_result;
    std::size_t m_scans = 0;
    std::size_t m_processesRead = 0;
    std::size_t m_descriptorsRead = 0;
};

} // namespace tallyvane
