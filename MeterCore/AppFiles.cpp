#include "MeterCore/AppFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane::AppFiles {

namespace {

[[noreturn]] void throwErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Creates a fresh, unguessable file next to the destination; with 0600, readable only by its owner
// from the first instant it exists.
std::pair<Path, FileDescriptor> createTemporary(const Path& destination, mode_t creationMode)
{
    static thread_local std::mt19937_64 random(std::random_device {}());
    for (int attempt = 0; attempt < 16; ++attempt) {
        Path candidate = destination;
        candidate += fmt::format(".{:016x}.tmp", random());
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, creationMode);
        if (fd >= 0)
            return { candidate, FileDescriptor(fd) };
        if (errno != EEXIST)
            throwErrno("create temporary file for " + destination.string());
    }
    throwErrno("create temporary file for " + destination.string());
}

void writeAll(int fd, std::string_view bytes, const WriteFunction& write)
{
    while (!bytes.empty()) {
        const ssize_t written = write ? write(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("write");
        }
        if (written == 0) {
            errno = EIO;
            throwErrno("write");
        }
        bytes.remove_prefix(std::size_t(written));
    }
}

// Makes the rename durable where the file system can; the new file is in place either way.
void syncFolder(const Path& folder)
{
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryTagLength = 17; // "." and 16 hex digits

bool isTemporaryName(std::string_view name)
{
    if (!name.ends_with(kTemporarySuffix) || name.size() <= kTemporaryTagLength + kTemporarySuffix.size())
        return false;
    const auto tag = name.substr(name.size() - kTemporarySuffix.size() - kTemporaryTagLength, kTemporaryTagLength);
    return tag[0] == '.' && tag.substr(1).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

namespace {

// The XDG base folder named by `variable` when it is absolute, else `fallback` under the home.
Path xdgHome(const char* variable, const Path& fallback)
{
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/')
        return Path(xdg);
    const char* home = std::getenv("HOME");
    return Path(home && *home ? home : "/") / fallback;
}

} // namespace

Path baseURL()
{
    return xdgHome("XDG_DATA_HOME", Path(".local") / "share") / "Skyloam";
}

Path configHome()
{
    return xdgHome("XDG_CONFIG_HOME", ".config");
}

Path folder(std::string_view relativePath)
{
    const Path relative(relativePath);
    if (relative.is_absolute())
        throw std::invalid_argument("application folder paths are relative");
    for (const auto& component : relative) {
        if (component == "..")
            throw std::invalid_argument("application folder paths stay inside the base folder");
    }
    const Path location = baseURL() / relative;
    // Create each missing component 0700; existing ones keep their permissions.
    Path current;
    for (const auto& component : location) {
        current /= component;
        // A folder made here is 0700 whatever the umask; one that exists is left alone.
        if (::mkdir(current.c_str(), 0700) == 0 ? ::chmod(current.c_str(), 0700) != 0 : errno != EEXIST)
            throw std::filesystem::filesystem_error(
                "create folder", current, std::error_code(errno, std::generic_category()));
    }
    if (!std::filesystem::is_directory(location))
        throw std::filesystem::filesystem_error(
            "create folder", location, std::make_error_code(std::errc::not_a_directory));
    return location;
}

void writeBytes(std::string_view bytes, const Path& destination, const WriteFunction& write, FileMode mode)
{
    // The mode set after creation; none for a new document, which keeps what the umask (and a
    // default ACL of the folder) made of 0666.
    std::optional<mode_t> permissions = 0600;
    if (mode == FileMode::document) {
        struct stat existing { };
        permissions = ::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
            ? std::optional<mode_t>(existing.st_mode & 0777)
            : std::nullopt;
    }
    auto [temporary, fd] = createTemporary(destination, permissions ? 0600 : 0666);
    try {
        if (permissions && ::fchmod(fd.get(), *permissions) != 0)
            throwErrno("set permissions of " + temporary.string());
        writeAll(fd.get(), bytes, write);
        if (::fsync(fd.get()) != 0)
            throwErrno("sync " + temporary.string());
        if (::close(fd.release()) != 0)
            throwErrno("close " + temporary.string());
        if (::rename(temporary.c_str(), destination.c_str()) != 0)
            throwErrno("replace " + destination.string());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(destination.parent_path());
}

void writeJson(const nlohmann::json& document, const Path& destination, const WriteFunction& write)
{
    requireFiniteNumbers(document);
    writeBytes(document.dump(), destination, write);
}

void removeStaleTemporaries(const Path& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && isTemporaryName(entry.path().filename().native()))
            std::filesystem::remove(entry.path(), ignored);
    }
}

std::optional<Path> setAside(const Path& file, Date now)
{
    const double seconds = unixSeconds(now);
    Path base = file;
    base += fmt::format(".unreadable-{:.0f}", std::isfinite(seconds) ? seconds : 0.0);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        Path aside = base;
        if (attempt > 1)
            aside += fmt::format("-{}", attempt);
        // Never replaces a file set aside earlier, also in the same second.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL) {
            // A file system without RENAME_NOREPLACE: check, then rename.
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::symlink_status(aside, error)))
                continue;
            if (::rename(file.c_str(), aside.c_str()) == 0)
                return aside;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

FileDescriptor openForAppend(const Path& file)
{
    FileDescriptor fd(
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
    struct stat info { };
    if (fd.get() >= 0 && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        fd.reset();
    return fd;
}

FileDescriptor openRegular(const Path& source)
{
    FileDescriptor fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info { };
    if (fd.get() >= 0 && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        fd.reset();
    return fd;
}

namespace {

// The one read loop of the readers below: from `offset` to the end of the file, but never more
// than `limit` bytes even if the file grows meanwhile. `sizeHint` (what fstat told, which sysfs
// and proc files get wrong) only sizes the first allocation. No value on a read error.
std::optional<std::string> readFrom(int fd, off_t offset, std::size_t limit, std::size_t sizeHint)
{
    std::string bytes(std::min(limit, sizeHint), '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == bytes.size())
            bytes.resize(std::min(limit, bytes.size() + 4096));
        const ssize_t got = ::pread(fd, bytes.data() + filled, bytes.size() - filled, offset + off_t(filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

std::optional<std::string> readPart(const Path& source, std::size_t maxBytes, FileEnd end)
{
    const FileDescriptor fd = openRegular(source);
    struct stat info { };
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
        return std::nullopt;
    // Sysfs and proc files tell a size that is not theirs, so only the tail trusts it.
    const auto size = std::size_t(std::max<off_t>(info.st_size, 0));
    const off_t offset = end == FileEnd::tail && size > maxBytes ? off_t(size - maxBytes) : 0;
    return readFrom(fd.get(), offset, maxBytes, size);
}

std::optional<std::string> readBytes(const Path& source, std::size_t maxBytes)
{
    const FileDescriptor fd = openRegular(source);
    if (fd.get() < 0)
        return std::nullopt;
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0 || std::size_t(info.st_size) > maxBytes)
        return std::nullopt;
    // One byte past the limit tells a file that grew over it while being read.
    auto bytes = readFrom(fd.get(), 0, std::min(maxBytes, SIZE_MAX - 1) + 1, std::size_t(info.st_size));
    if (bytes && bytes->size() > maxBytes)
        return std::nullopt;
    return bytes;
}

} // namespace tallyvane::AppFiles
