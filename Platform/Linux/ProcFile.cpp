/*
 * Reads kernel files into a buffer the caller owns and returns views into it, so a view holds only
 * until that buffer is next changed. Some functions open and close the file on each call; others
 * work on a descriptor kept open and go back to offset 0, either by lseek or by pread. Reads
 * interrupted by a signal are repeated. Text beyond the limit is cut without a sign to the caller.
 */
#include "Platform/Linux/ProcFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyvane::ProcFile {

std::optional<std::string_view> readAt(int folder, const char* relative, std::string& buffer, std::size_t limit)
{
    const FileDescriptor file(::openat(folder, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return std::nullopt;
    return readOpen(file.get(), buffer, limit);
}

std::optional<std::string_view> readRecordAt(int folder, const char* relative, std::string& buffer, std::size_t limit)
{
    const FileDescriptor file(::openat(folder, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return std::nullopt;
    // The buffer takes the full limit at once, as there is no second read to fetch a remainder.
    buffer.resize(limit);
    ssize_t got = 0;
    do
        got = ::read(file.get(), buffer.data(), buffer.size());
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::nullopt;
    return std::string_view(buffer.data(), std::size_t(got));
}

// The buffer keeps its size here, so the caller must size it beforehand: an empty one reads
// nothing and gives no value, and a longer record is cut.
std::optional<std::string_view> rereadRecord(int file, std::string& buffer)
{
    ssize_t got = 0;
    do
        got = ::pread(file, buffer.data(), buffer.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    return std::string_view(buffer.data(), std::size_t(got));
}

std::optional<std::string_view> readOpen(int file, std::string& buffer, std::size_t limit)
{
    // Files under /proc report no size: read until the end or the limit.
    buffer.resize(std::min<std::size_t>(limit, 4096));
    std::size_t filled = 0;
    while (true) {
        // The buffer doubles only when full and stops at the limit: with a limit of 10000 it goes
        // 4096, 8192, 10000.
        if (filled == buffer.size()) {
            if (buffer.size() >= limit)
                break;
            buffer.resize(std::min(limit, buffer.size() * 2));
        }
        const ssize_t got = ::read(file, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    return std::string_view(buffer.data(), filled);
}

FileDescriptor openKept(const std::filesystem::path& file)
{
    // O_NONBLOCK lets the open of a FIFO return without a writer, and O_NOFOLLOW refuses a
    // symbolic link as the last component. The type is checked on the open descriptor, so the file
    // cannot be swapped between check and use.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat info { };
    if (fd.get() >= 0 && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        fd.reset();
    return fd;
}

std::optional<std::string_view> readKept(
    FileDescriptor& kept, const std::filesystem::path& file, std::string& buffer, std::size_t limit)
{
    // The second pass opens the file anew after a kept descriptor failed or read empty. A failure
    // to open ends the call at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (kept.get() < 0)
            kept.reset(openKept(file).release());
        if (kept.get() < 0)
            return std::nullopt;
        // A kernel file hands its text over in parts: read from the start until the end.
        if (::lseek(kept.get(), 0, SEEK_SET) == 0) {
            const auto text = readOpen(kept.get(), buffer, limit);
            if (text && !text->empty())
                return text;
        }
        kept.reset();
    }
    return std::nullopt;
}

std::optional<std::string_view> KeptRecord::read(int folder, std::string& buffer)
{
    if (m_file.get() < 0)
        m_file.reset(::openat(folder, m_relative, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (m_file.get() < 0)
        return std::nullopt;
    if (buffer.size() < std::min<std::size_t>(m_limit, 4096))
        buffer.resize(std::min<std::size_t>(m_limit, 4096));
    // Each pass reads from offset 0 again, so the text comes from a single read. A 5000-byte
    // record fills 4096 bytes first, then fits after the buffer grows to 8192, given a limit that
    // high. An empty read returns an empty view and keeps the file open.
    while (true) {
        // A shared buffer may already be larger than this record's limit, so the read is capped.
        const std::size_t size = std::min(buffer.size(), m_limit);
        const ssize_t got = ::pread(m_file.get(), buffer.data(), size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_file.reset();
            return std::nullopt;
        }
        // The kernel writes the whole record at once: a read short of the buffer has all of it.
        if (std::size_t(got) < size || size == m_limit)
            return std::string_view(buffer.data(), std::size_t(got));
        buffer.resize(std::min(m_limit, size * 2));
    }
}

} // namespace tallyvane::ProcFile
