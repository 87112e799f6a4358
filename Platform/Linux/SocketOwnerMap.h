#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tallyvane {

// Which process holds which socket, from the "socket:[inode]" links in /proc/<pid>/fd. Only the
// processes whose fd folder this process may read (its own user's, or all as root) are mapped.
struct SocketOwnerMap {
    // A socket held by several processes goes to a preferred one first, then to the lowest pid.
    std::unordered_map<std::uint64_t, std::int64_t> ownerOfInode;
    std::unordered_map<std::uint64_t, int> descriptorOfInode; // the owner's descriptor number
    std::set<std::int64_t> livePids; // every process seen, readable or not
    std::size_t descriptorsRead = 0; // links read, what a search costs

    // Bounds on one scan; a larger table is mapped up to them.
    static constexpr std::size_t kMaxProcesses = 1 << 22;
    static constexpr std::size_t kMaxDescriptors = 4'000'000;

    // Cancelled when stopped.
    static SocketOwnerMap scan(std::stop_token stop = {}, const std::filesystem::path& proc = "/proc",
        const std::set<std::int64_t>& preferred = {});

    // Descriptors per process whose sockets are known already.
    using KnownDescriptors = std::unordered_map<std::int64_t, std::unordered_set<int>>;

    // Only the holders of `wanted`: the processes `pids` are read in that order, their `known`
    // descriptors last, and the search stops once every one of them is found, even in the middle of
    // a process; far cheaper than a full scan when a few sockets are new. A socket held by several
    // processes goes to the first one read. `livePids` holds the processes read.
    static SocketOwnerMap find(std::unordered_set<std::uint64_t> wanted, const std::vector<std::int64_t>& pids,
        const KnownDescriptors& known, std::stop_token stop = {}, const std::filesystem::path& proc = "/proc");

    // Reads only the descriptors named in `candidates` (per process, no listing of its fd folder)
    // and takes the sockets of `wanted` found there out of it. The cheap first look for new
    // sockets: a process that closed sockets mostly gets the same descriptor numbers back for its
    // next ones, since the kernel hands out the lowest free number.
    static SocketOwnerMap probe(std::unordered_set<std::uint64_t>& wanted, const KnownDescriptors& candidates,
        std::stop_token stop = {}, const std::filesystem::path& proc = "/proc");

    // Those of `pids` whose /proc folder is there: far cheaper than a listing for a few processes.
    static std::set<std::int64_t> alive(
        const std::set<std::int64_t>& pids, const std::filesystem::path& proc = "/proc");

    // Only the process list, without looking at descriptors.
    static std::set<std::int64_t> listPids(const std::filesystem::path& proc = "/proc");

    // The kernel's name of the process (/proc/<pid>/comm, cut at 15 bytes), without its newline,
    // invalid UTF-8 replaced; empty when unreadable.
    static std::string kernelName(std::int64_t pid, const std::filesystem::path& proc = "/proc");

    // The whole name (ProcessAttribution::wholeName: the exe link, else cmdline), invalid UTF-8
    // replaced, else kernelName.
    static std::string processName(std::int64_t pid, const std::filesystem::path& proc = "/proc");

    // The name traffic of `pid` is credited under: its own, except for WebKit's helper processes
    // (WebKitWebProcess, WebKitNetworkProcess), which carry the name of the nearest ancestor that
    // is not one (the application that started them). Empty when unreadable.
    static std::string creditedName(std::int64_t pid, const std::filesystem::path& proc = "/proc");
    // The same, from the process's own name already read.
    static std::string creditedName(std::int64_t pid, std::string name, const std::filesystem::path& proc = "/proc");
};

} // namespace tallyvane
