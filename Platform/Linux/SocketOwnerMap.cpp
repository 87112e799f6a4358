#include "Platform/Linux/SocketOwnerMap.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/Text.h"
#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/ProcPidFormats.h"
#include "Platform/Linux/ProcessOriginReader.h"

namespace tallyvane {

namespace {

constexpr std::size_t kMaxCommBytes = 64;

class Directory {
public:
    explicit Directory(int fd)
        : m_dir(fd >= 0 ? ::fdopendir(fd) : nullptr)
    {
        if (fd >= 0 && !m_dir)
            ::close(fd);
    }
    ~Directory()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return m_dir; }

private:
    DIR* m_dir;
};

// The inode of a "socket:[12345]" link target.
std::optional<std::uint64_t> socketInode(std::string_view target)
{
    constexpr std::string_view prefix = "socket:[";
    if (!target.starts_with(prefix) || !target.ends_with(']'))
        return std::nullopt;
    return Text::integer<std::uint64_t>(target.substr(prefix.size(), target.size() - prefix.size() - 1));
}

// Reads the socket links in /proc/<pid>/fd, one process after the other, within one budget of
// descriptors for the whole scan.
class DescriptorReader {
public:
    explicit DescriptorReader(int procFd)
        : m_procFd(procFd)
    {
    }

    // Calls `found(inode, fd)` for every socket among the descriptors of `pid` that `accept(fd)`
    // lets through, until it returns false.
    template <class Accept, class Found> void read(std::int64_t pid, Accept&& accept, Found&& found)
    {
        if (m_looked >= SocketOwnerMap::kMaxDescriptors)
            return;
        // getdents64 on a plain descriptor: fdopendir would add an fstat, two fcntl calls and an
        // allocation per process.
        const FileDescriptor fds(::openat(m_procFd, FdPath(pid).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.get() < 0)
            return; // another user's process, or gone
        ssize_t filled = 0;
        while ((filled = ::getdents64(fds.get(), m_entries.data(), m_entries.size())) > 0) {
            for (std::size_t offset = 0; offset + offsetof(dirent64, d_name) < std::size_t(filled);) {
                const auto* entry = reinterpret_cast<const dirent64*>(m_entries.data() + offset);
                if (entry->d_reclen == 0)
                    return;
                offset += entry->d_reclen;
                const auto fd = Text::integer<int>(entry->d_name);
                if (fd && accept(*fd) && !readLink(fds.get(), entry->d_name, *fd, found))
                    return;
            }
        }
    }

    // Calls `found(inode, fd)` for each socket among the descriptors `numbers` of `pid`, until it
    // returns false; the descriptor folder is not listed.
    template <class Found> void readNumbers(std::int64_t pid, const std::unordered_set<int>& numbers, Found&& found)
    {
        const FileDescriptor fds(::openat(m_procFd, FdPath(pid).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.get() < 0)
            return;
        for (const int fd : numbers) {
            std::array<char, 16> name {};
            std::to_chars(name.data(), name.data() + name.size() - 1, fd);
            if (!readLink(fds.get(), name.data(), fd, found))
                return;
        }
    }

private:
    // "<pid>/fd" without an allocation per process.
    struct FdPath {
        explicit FdPath(std::int64_t pid)
        {
            const auto end = std::to_chars(text.data(), text.data() + text.size() - 4, pid).ptr;
            std::copy_n("/fd", 4, end);
        }
        const char* c_str() const { return text.data(); }
        std::array<char, 32> text {};
    };

    // False once nothing more is to be read from this process.
    template <class Found> bool readLink(int fds, const char* name, int fd, Found& found)
    {
        if (++m_looked > SocketOwnerMap::kMaxDescriptors)
            return false;
        std::array<char, 64> target {};
        const ssize_t length = ::readlinkat(fds, name, target.data(), target.size());
        if (length < 0 && errno == EACCES)
            return false; // the check is per process: no other descriptor of it would be readable
        if (length <= 0 || std::size_t(length) >= target.size())
            return true;
        const auto inode = socketInode(std::string_view(target.data(), std::size_t(length)));
        return !inode || found(*inode, fd);
    }

public:
    std::size_t looked() const { return m_looked; }

private:
    int m_procFd;
    std::size_t m_looked = 0;
    std::vector<char> m_entries = std::vector<char>(32 * 1024); // one listing buffer for the scan
};

// A found socket that is still wanted becomes pid's; reading goes on while any is left.
auto claimWanted(SocketOwnerMap& map, std::unordered_set<std::uint64_t>& wanted, std::int64_t pid)
{
    return [&map, &wanted, pid](std::uint64_t inode, int fd) {
        if (wanted.erase(inode) != 0) {
            map.ownerOfInode.emplace(inode, pid);
            map.descriptorOfInode.emplace(inode, fd);
        }
        return !wanted.empty();
    };
}

} // namespace

SocketOwnerMap SocketOwnerMap::scan(
    std::stop_token stop, const std::filesystem::path& proc, const std::set<std::int64_t>& preferred)
{
    const auto rank = [&preferred](std::int64_t pid) { return std::pair(!preferred.contains(pid), pid); };
    SocketOwnerMap map;
    Directory processes(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!processes.get())
        return map;
    DescriptorReader reader(::dirfd(processes.get()));
    while (const dirent* entry = ::readdir(processes.get())) {
        const auto pid = Text::integer<std::int64_t>(entry->d_name);
        if (!pid)
            continue;
        if (stop.stop_requested())
            throw Cancelled();
        if (map.livePids.size() >= kMaxProcesses)
            break;
        map.livePids.insert(*pid);
        reader.read(
            *pid, [](int) { return true; },
            [&map, &rank, pid](std::uint64_t inode, int fd) {
                const auto [it, added] = map.ownerOfInode.try_emplace(inode, *pid);
                if (added || rank(*pid) < rank(it->second)) {
                    it->second = *pid;
                    map.descriptorOfInode[inode] = fd;
                }
                return true;
            });
    }
    map.descriptorsRead = reader.looked();
    return map;
}

SocketOwnerMap SocketOwnerMap::find(std::unordered_set<std::uint64_t> wanted, const std::vector<std::int64_t>& pids,
    const KnownDescriptors& known, std::stop_token stop, const std::filesystem::path& proc)
{
    SocketOwnerMap map;
    Directory processes(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!processes.get())
        return map;
    DescriptorReader reader(::dirfd(processes.get()));
    // First what is new in each process, then, should a known descriptor have been reused, the rest.
    const auto bounded = std::span(pids).first(std::min(pids.size(), kMaxProcesses));
    for (const bool knownOnes : { false, true }) {
        for (const auto pid : bounded) {
            if (wanted.empty()) {
                map.descriptorsRead = reader.looked();
                return map;
            }
            const auto knownHere = known.find(pid);
            if (knownOnes && knownHere == known.end())
                continue;
            if (stop.stop_requested())
                throw Cancelled();
            map.livePids.insert(pid);
            reader.read(
                pid, [&](int fd) { return (knownHere != known.end() && knownHere->second.contains(fd)) == knownOnes; },
                claimWanted(map, wanted, pid));
        }
    }
    map.descriptorsRead = reader.looked();
    return map;
}

SocketOwnerMap SocketOwnerMap::probe(std::unordered_set<std::uint64_t>& wanted, const KnownDescriptors& candidates,
    std::stop_token stop, const std::filesystem::path& proc)
{
    SocketOwnerMap map;
    const FileDescriptor processes(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (processes.get() < 0)
        return map;
    DescriptorReader reader(processes.get());
    std::vector<std::int64_t> pids; // in pid order, as the other searches prefer the lower pid
    pids.reserve(candidates.size());
    for (const auto& [pid, numbers] : candidates)
        pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    for (const auto pid : pids) {
        if (wanted.empty())
            break;
        if (stop.stop_requested())
            throw Cancelled();
        map.livePids.insert(pid);
        reader.readNumbers(pid, candidates.at(pid), claimWanted(map, wanted, pid));
    }
    map.descriptorsRead = reader.looked();
    return map;
}

std::set<std::int64_t> SocketOwnerMap::alive(const std::set<std::int64_t>& pids, const std::filesystem::path& proc)
{
    std::set<std::int64_t> result;
    const FileDescriptor processes(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (processes.get() < 0)
        return result;
    for (const auto pid : pids) {
        std::array<char, 24> name {};
        std::to_chars(name.data(), name.data() + name.size() - 1, pid);
        if (::faccessat(processes.get(), name.data(), F_OK, 0) == 0)
            result.insert(result.end(), pid);
    }
    return result;
}

std::set<std::int64_t> SocketOwnerMap::listPids(const std::filesystem::path& proc)
{
    std::set<std::int64_t> pids;
    Directory processes(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!processes.get())
        return pids;
    while (const dirent* entry = ::readdir(processes.get())) {
        if (pids.size() >= kMaxProcesses)
            break;
        if (const auto pid = Text::integer<std::int64_t>(entry->d_name))
            pids.insert(*pid);
    }
    return pids;
}

std::string SocketOwnerMap::kernelName(std::int64_t pid, const std::filesystem::path& proc)
{
    auto name = AppFiles::readBytes(proc / fmt::format("{}", pid) / "comm", kMaxCommBytes).value_or("");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    // The kernel keeps any bytes and cuts long names at 15, often inside a character; the name
    // ends up in stored JSON, which must be valid UTF-8.
    return Utf8Text::replacingInvalid(name);
}

std::string SocketOwnerMap::processName(std::int64_t pid, const std::filesystem::path& proc)
{
    return ProcessOriginReader::name(pid, proc);
}

std::string SocketOwnerMap::creditedName(std::int64_t pid, const std::filesystem::path& proc)
{
    return creditedName(pid, processName(pid, proc), proc);
}

std::string SocketOwnerMap::creditedName(std::int64_t pid, std::string name, const std::filesystem::path& proc)
{
    // A few steps cover WebKit's own chains (the network process starts no further helpers).
    for (int step = 0; step < 4 && name.starts_with("WebKit"); ++step) {
        const auto stat = AppFiles::readBytes(proc / fmt::format("{}", pid) / "stat", 4096);
        const auto parsed = stat ? ProcPidFormats::stat(*stat) : std::nullopt;
        if (!parsed || parsed->ppid <= 1)
            break;
        auto parentName = processName(parsed->ppid, proc);
        if (parentName.empty())
            break;
        pid = parsed->ppid;
        name = std::move(parentName);
    }
    return name;
}

} // namespace tallyvane
