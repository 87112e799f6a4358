#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "MeterCore/tests/support/TemporaryFolder.h"

// A folder laid out like /proc as far as the socket owner scan and the process table look:
// <pid>/fd/<n> links whose targets read "socket:[inode]", next to links that are not sockets, and
// files such as <pid>/stat. Removed afterwards.
class FakeProcTree {
public:
    FakeProcTree() { m_root = tallyvane::makeTemporaryFolder("tallyvane-proc-"); }
    ~FakeProcTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    FakeProcTree(const FakeProcTree&) = delete;
    FakeProcTree& operator=(const FakeProcTree&) = delete;

    const std::filesystem::path& path() const { return m_root; }

    // A process holding a pipe, a file and the given sockets.
    void addProcess(std::int64_t pid, const std::vector<std::uint64_t>& sockets = {})
    {
        std::filesystem::create_directories(fds(pid));
        std::filesystem::create_symlink("pipe:[7]", fds(pid) / "0");
        std::filesystem::create_symlink("/dev/null", fds(pid) / "1");
        for (const auto inode : sockets)
            addSocket(pid, inode);
    }
    // The descriptor is numbered like the socket unless told otherwise; one already there is replaced.
    void addSocket(std::int64_t pid, std::uint64_t inode, std::optional<int> fd = {})
    {
        const auto link = fds(pid) / (fd ? fmt::format("{}", *fd) : fmt::format("{}", inode));
        std::filesystem::remove(link);
        std::filesystem::create_symlink(fmt::format("socket:[{}]", inode), link);
    }
    void removeSocket(std::int64_t pid, std::uint64_t inode)
    {
        std::filesystem::remove(fds(pid) / fmt::format("{}", inode));
    }
    // Writes <pid>/<name> whole, creating the process's folder if needed.
    void setFile(std::int64_t pid, const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(m_root / fmt::format("{}", pid));
        std::ofstream(m_root / fmt::format("{}", pid) / name, std::ios::binary | std::ios::trunc) << text;
    }
    void removeProcess(std::int64_t pid) { std::filesystem::remove_all(m_root / fmt::format("{}", pid)); }

private:
    std::filesystem::path fds(std::int64_t pid) const { return m_root / fmt::format("{}", pid) / "fd"; }
    std::filesystem::path m_root;
};
