#include "ModelsCore/LocalUsageLogReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "MeterCore/FileDescriptor.h"

namespace tallyvane {

namespace fs = std::filesystem;

std::map<std::string, std::uint64_t> listLogFiles(const fs::path& folder)
{
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        throw fs::filesystem_error(
            "Log folder cannot be read", folder, std::make_error_code(std::errc::permission_denied));

    std::map<std::string, std::uint64_t> files;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const fs::directory_entry& entry = *it;
        std::error_code entryError;
        // The entry's own type: a symbolic link is neither walked into nor read.
        if (!entry.is_regular_file(entryError) || entry.is_symlink(entryError) || entryError)
            continue;
        if (entry.path().extension() != ".jsonl")
            continue;
        const auto size = entry.file_size(entryError);
        if (entryError)
            continue;
        files.emplace(entry.path().string(), size);
    }
    return files;
}

LocalUsageLogReader::LocalUsageLogReader(std::size_t chunkBytes, std::size_t longestPendingLine)
    : m_chunkBytes(chunkBytes)
    , m_longestPendingLine(longestPendingLine)
{
}
LocalUsageLogReader::~LocalUsageLogReader() = default;

void LocalUsageLogReader::reserve(std::size_t bytes, std::size_t keep)
{
    if (bytes <= m_capacity)
        return;
    // Doubling keeps the copies of a long unfinished line linear in its length.
    bytes = std::max(bytes, std::min(2 * m_capacity, m_longestPendingLine + m_chunkBytes));
    auto grown = std::make_unique_for_overwrite<char[]>(bytes + kLinePadding);
    if (keep > 0)
        std::memcpy(grown.get(), m_buffer.get(), keep);
    m_buffer.swap(grown);
    m_capacity = bytes;
}

void LocalUsageLogReader::filterLines(const char* data, std::size_t regionEnd, const LogLineFilter& filter,
    const std::function<void(std::string_view)>& onLine)
{
    // The needles are searched across the whole run of lines, not line by line: most bytes belong to
    // lines without usage, and those are then never touched again.
    constexpr std::size_t none = std::string_view::npos;
    const std::string_view region(data, regionEnd);
    std::array<std::size_t, 4> next {};
    const std::size_t needles = std::min(filter.anyOf.size(), next.size());
    for (std::size_t i = 0; i < needles; ++i)
        next[i] = region.find(filter.anyOf[i]);

    std::size_t position = 0;
    for (;;) {
        const std::size_t hit = *std::min_element(next.begin(), next.begin() + std::ptrdiff_t(needles));
        if (hit == none)
            return;
        const std::size_t lineStart = [&] {
            const auto before = region.rfind('\n', hit);
            return before == none || before < position ? position : before + 1;
        }();
        const std::size_t lineEnd = std::min(region.find('\n', hit), regionEnd);
        const std::string_view line = region.substr(lineStart, lineEnd - lineStart);
        if (std::all_of(filter.allOf.begin(), filter.allOf.end(),
                [&](std::string_view needle) { return line.find(needle) != none; }))
            onLine(line);
        position = lineEnd + 1;
        if (position >= regionEnd)
            return;
        for (std::size_t i = 0; i < needles; ++i) {
            if (next[i] < position)
                next[i] = region.find(filter.anyOf[i], position);
        }
    }
}

void LocalUsageLogReader::read(const std::string& path, std::uint64_t start, std::uint64_t end,
    const LogLineFilter& filter, const std::function<void(std::string_view)>& onLine,
    const std::function<void(std::uint64_t)>& onOffset)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0)
        throw std::system_error(errno, std::generic_category(), "Log file cannot be opened");

    std::uint64_t position = start;
    std::size_t pending = 0;
    while (position < end) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(end - position, m_chunkBytes));
        reserve(pending + want, pending);
        char* data = m_buffer.get();
        const ssize_t got = ::pread(file.get(), data + pending, want, off_t(position));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "Log file cannot be read");
        }
        if (got == 0)
            break;
        position += std::uint64_t(got);
        const std::size_t filled = pending + std::size_t(got);

        const void* lastFeed = ::memrchr(data, '\n', filled);
        if (lastFeed) {
            const auto regionEnd = std::size_t(static_cast<const char*>(lastFeed) - data);
            filterLines(data, regionEnd, filter, onLine);
            pending = filled - regionEnd - 1;
            std::memmove(data, data + regionEnd + 1, pending);
        } else {
            pending = filled;
        }
        if (pending > m_longestPendingLine)
            pending = 0;
        onOffset(position - pending);
    }
}

} // namespace tallyvane
