#include "Platform/Linux/SocketOwnerMap.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/MeterError.h"

namespace tallyvane {

namespace {

constexpr std::size_t kMaxCommBytes = 64;

class Directory {
public:
    explicit Directory(int fd) : m_dir(fd >= 0 ? ::fdopendir(fd) : nullptr)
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

template <class Integer>
std::optional<Integer> decimal(std::string_view text)
{
    Integer value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The inode of a "socket:[12345]" link target.
std::optional<std::uint64_t> socketInode(std::string_view target)
{
    constexpr std::string_view prefix = "socket:[";
    if (!target.starts_with(prefix) || !target.ends_with(']'))
        return std::nullopt;
    return decimal<std::uint64_t>(target.substr(prefix.size(), target.size() - prefix.size() - 1));
}

// Maps the sockets among the descriptors of one process; returns how many entries it looked at.
std::size_t mapDescriptors(int procFd, std::string_view pidText, std::int64_t pid, std::size_t budget, SocketOwnerMap& map)
{
    const std::string path = std::string(pidText) + "/fd";
    Directory fds(::openat(procFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds.get())
        return 0; // another user's process, or gone
    std::size_t looked = 0;
    std::array<char, 64> target {};
    while (const dirent* entry = ::readdir(fds.get())) {
        if (entry->d_name[0] == '.')
            continue;
        if (++looked > budget)
            break;
        const ssize_t length = ::readlinkat(::dirfd(fds.get()), entry->d_name, target.data(), target.size());
        if (length <= 0 || std::size_t(length) >= target.size())
            continue;
        if (const auto inode = socketInode(std::string_view(target.data(), std::size_t(length)))) {
            const auto [it, added] = map.ownerOfInode.try_emplace(*inode, pid);
            if (!added && pid < it->second)
                it->second = pid;
        }
    }
    return looked;
}

} // namespace

SocketOwnerMap SocketOwnerMap::scan(std::stop_token stop, const std::filesystem::path& proc)
{
    SocketOwnerMap map;
    const int procFd = ::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Directory processes(procFd);
    if (!processes.get())
        return map;
    std::size_t descriptors = 0;
    while (const dirent* entry = ::readdir(processes.get())) {
        const auto pid = decimal<std::int64_t>(entry->d_name);
        if (!pid)
            continue;
        if (stop.stop_requested())
            throw Cancelled();
        if (map.livePids.size() >= kMaxProcesses)
            break;
        map.livePids.insert(*pid);
        if (descriptors < kMaxDescriptors)
            descriptors += mapDescriptors(::dirfd(processes.get()), entry->d_name, *pid, kMaxDescriptors - descriptors, map);
    }
    return map;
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
        if (const auto pid = decimal<std::int64_t>(entry->d_name))
            pids.insert(*pid);
    }
    return pids;
}

std::string SocketOwnerMap::processName(std::int64_t pid, const std::filesystem::path& proc)
{
    auto name = AppFiles::readBytes(proc / fmt::format("{}", pid) / "comm", kMaxCommBytes).value_or("");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

} // namespace tallyvane
