#include "ModelsCore/LocalUsageLogReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "MeterCore/FileDescriptor.h"
#include "ModelsCore/ByteSearch.h"

namespace tallyvane {

namespace fs = std::filesystem;

namespace {

bool isLogName(std::string_view name)
{
    // "a.jsonl" has the extension; ".jsonl" alone is a hidden name without one.
    constexpr std::string_view extension = ".jsonl";
    return name.size() > extension.size() && name.ends_with(extension);
}

// Opens a path of any length. One the kernel does not take whole (PATH_MAX, a tree thousands of
// folders deep) is opened a stretch of folders at a time, each relative to the folder before.
int openAnyLength(const std::string& whole, int flags)
{
    // A folder's path ends in "/": cut on it, the last open would be of an empty name.
    const auto last = whole.find_last_not_of('/');
    const std::string path = last == std::string::npos ? whole : whole.substr(0, last + 1);
    if (path.size() < PATH_MAX)
        return ::open(path.c_str(), flags);
    FileDescriptor base;
    std::size_t from = 0;
    while (path.size() - from >= PATH_MAX) {
        const std::size_t cut = path.rfind('/', from + PATH_MAX - 1);
        if (cut == std::string::npos || cut <= from) {
            errno = ENAMETOOLONG; // one name longer than the kernel allows
            return -1;
        }
        const std::string stretch = path.substr(from, cut - from);
        const int next
            = ::openat(base.get() < 0 ? AT_FDCWD : base.get(), stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return -1;
        base.reset(next);
        from = cut + 1;
    }
    return ::openat(base.get() < 0 ? AT_FDCWD : base.get(), path.c_str() + from, flags);
}

// The kernel's own directory record, read with getdents64 (no stdio-like stream per folder).
struct KernelDirent {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Lists one open folder, which it closes: log files go into `files`, sub-folders onto `folders`.
// One fstatat per log file and per entry of unknown type, names resolved relative to the folder,
// so an unchanged tree costs little more than its directory reads.
void listFolder(int folderFd, const std::string& prefix, std::vector<char>& records, std::vector<std::string>& folders,
    std::map<std::string, std::uint64_t>& files)
{
    const FileDescriptor folder(folderFd);
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder.get(), records.data(), records.size());
        if (got <= 0)
            return;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const KernelDirent*>(records.data() + at);
            at += entry->length;
            const std::string_view name = entry->name;
            if (name == "." || name == "..")
                continue;
            unsigned char type = entry->type;
            const bool logName = isLogName(name);
            struct stat status { };
            bool haveStatus = false;
            if (type == DT_UNKNOWN || (type == DT_REG && logName)) {
                if (::fstatat(folder.get(), entry->name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                haveStatus = true;
                type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type == DT_DIR)
                folders.push_back(prefix + std::string(name) + "/");
            else if (type == DT_REG && logName && haveStatus)
                files.emplace(prefix + std::string(name), std::uint64_t(status.st_size));
        }
    }
}

} // namespace

std::map<std::string, std::uint64_t> listLogFiles(const fs::path& folder, std::vector<std::string>* unreadable)
{
    const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        throw fs::filesystem_error(
            "Log folder cannot be read", folder, std::make_error_code(std::errc::permission_denied));
    std::string prefix = folder.string();
    if (!prefix.ends_with('/'))
        prefix += '/';
    // Walked with a list of folders still to read rather than recursion, so a deep tree cannot
    // exhaust the stack of the thread that scans.
    std::vector<char> records(32'768);
    std::vector<std::string> folders;
    std::map<std::string, std::uint64_t> files;
    listFolder(root, prefix, records, folders, files);
    while (!folders.empty()) {
        const std::string next = std::move(folders.back());
        folders.pop_back();
        const int fd = openAnyLength(next, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            listFolder(fd, next, records, folders, files);
        else if (unreadable && errno != ENOENT)
            unreadable->push_back(next);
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
    const std::string_view region(data, regionEnd);
    for (std::size_t position = 0; position < regionEnd;) {
        const std::size_t hit = findFirstOf(region, filter.anyOf, position);
        if (hit == std::string_view::npos)
            return;
        const void* before = ::memrchr(data + position, '\n', hit - position);
        const std::size_t lineStart = before ? std::size_t(static_cast<const char*>(before) - data) + 1 : position;
        const void* feed = std::memchr(data + hit, '\n', regionEnd - hit);
        const std::size_t lineEnd = feed ? std::size_t(static_cast<const char*>(feed) - data) : regionEnd;
        const std::string_view line = region.substr(lineStart, lineEnd - lineStart);
        if (std::all_of(filter.allOf.begin(), filter.allOf.end(),
                [&](std::string_view needle) { return findBytes(line, needle) != std::string_view::npos; }))
            onLine(line);
        position = lineEnd + 1;
    }
}

void LocalUsageLogReader::read(const std::string& path, std::uint64_t start, std::uint64_t end,
    const LogLineFilter& filter, const std::function<void(std::string_view)>& onLine,
    const std::function<void(std::uint64_t)>& onOffset)
{
    // A FIFO put in a log's place must neither block the open nor be read.
    const FileDescriptor file(openAnyLength(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        throw std::system_error(errno, std::generic_category(), "Log file cannot be opened");
    struct stat info { };
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "Log file is not a regular file");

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
