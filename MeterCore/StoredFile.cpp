#include "MeterCore/StoredFile.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/JsonGuard.h"

namespace tallyvane::StoredFile {

namespace {

struct Notices {
    std::mutex mutex;
    NoticeSink sink;
    // Paths and reasons already said this run: a refused save is said once, not at every save.
    std::set<std::pair<std::string, std::string>> said;
    // Said before there was a sink (the settings load before the journal exists).
    std::vector<Notice> waiting;
};

constexpr std::size_t kMaxWaitingNotices = 64;

Notices& notices()
{
    static Notices shared;
    return shared;
}

void tell(const Path& file, std::string event, std::string reason)
{
    NoticeSink sink;
    {
        auto& shared = notices();
        std::lock_guard lock(shared.mutex);
        if (!shared.said.emplace(file.string(), reason).second)
            return;
        sink = shared.sink;
        if (!sink) {
            if (shared.waiting.size() < kMaxWaitingNotices)
                shared.waiting.push_back(Notice { std::move(event), file.filename().string(), std::move(reason) });
            return;
        }
    }
    sink(Notice { std::move(event), file.filename().string(), std::move(reason) });
}

void setAside(const Path& file, Date now, std::string reason)
{
    if (AppFiles::setAside(file, now))
        tell(file, "storedFileSetAside", std::move(reason));
    else
        tell(file, "storedFileLeftAlone", std::move(reason));
}

// What stands in the file's place when it is not a regular file: no value for a regular file.
std::optional<std::string> otherKind(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return "folder";
    if (S_ISFIFO(mode))
        return "fifo";
    if (S_ISLNK(mode))
        return "symlink";
    return "otherKind";
}

bool readAll(int fd, std::string& bytes, std::size_t maxBytes)
{
    std::size_t filled = 0;
    // One byte past the limit tells a file that grew while it was read.
    bytes.resize(std::min(bytes.size(), maxBytes) + 1);
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxBytes)
                return false;
            bytes.resize(std::min(maxBytes + 1, bytes.size() + 65'536));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    bytes.resize(filled);
    return true;
}

bool refusedPlace(const Path& file)
{
    struct stat info { };
    if (::lstat(file.c_str(), &info) != 0)
        return false; // missing: written fresh
    if (const auto kind = otherKind(info.st_mode)) {
        tell(file, "storedFileNotSaved", *kind);
        return true;
    }
    return false;
}

// "<name>." then 16 lower-case hex digits then ".tmp".
bool isTemporaryOf(std::string_view candidate, std::string_view name)
{
    constexpr std::size_t kTagDigits = 16;
    constexpr std::string_view kSuffix = ".tmp";
    if (candidate.size() != name.size() + 1 + kTagDigits + kSuffix.size() || !candidate.starts_with(name)
        || !candidate.ends_with(kSuffix) || candidate[name.size()] != '.')
        return false;
    const auto digits = candidate.substr(name.size() + 1, kTagDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace

void removeStaleTemporariesOf(const Path& file)
{
    const std::string name = file.filename().string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        std::error_code ignored;
        const std::string candidate = entry.path().filename().string();
        if (isTemporaryOf(candidate, name) && entry.is_regular_file(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

void setNoticeSink(NoticeSink sink)
{
    std::vector<Notice> waiting;
    {
        auto& shared = notices();
        std::lock_guard lock(shared.mutex);
        shared.sink = sink;
        shared.said.clear();
        waiting = std::exchange(shared.waiting, {});
    }
    if (sink)
        for (const auto& notice : waiting)
            sink(notice);
}

std::optional<std::string> loadBytes(const Path& file, std::size_t maxBytes, Date now)
{
    struct stat info { };
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            tell(file, "storedFileLeftAlone", "unreadable");
        return std::nullopt;
    }
    if (const auto kind = otherKind(info.st_mode)) {
        // Renaming would move the user's folder or link; writing would replace it or fail each time.
        tell(file, "storedFileLeftAlone", *kind);
        return std::nullopt;
    }
    if (std::size_t(info.st_size) > maxBytes) {
        setAside(file, now, "overLimit");
        return std::nullopt;
    }
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
    struct stat opened { };
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0) {
        setAside(file, now, "unreadable");
        return std::nullopt;
    }
    if (const auto kind = otherKind(opened.st_mode)) {
        tell(file, "storedFileLeftAlone", *kind); // replaced between the two looks
        return std::nullopt;
    }
    // The file may have grown since the first look: never reserve more than the limit.
    std::string bytes(std::min(std::size_t(opened.st_size), maxBytes), '\0');
    if (!readAll(fd.get(), bytes, maxBytes)) {
        setAside(file, now, bytes.size() > maxBytes ? "overLimit" : "unreadable");
        return std::nullopt;
    }
    return bytes;
}

void setAsideUndecodable(const Path& file, Date now)
{
    setAside(file, now, "undecodable");
}

bool setAsideOtherKind(const Path& file, Date now)
{
    struct stat info { };
    if (::lstat(file.c_str(), &info) != 0)
        return false;
    const auto kind = otherKind(info.st_mode);
    if (kind)
        setAside(file, now, *kind);
    return bool(kind);
}

void keptUnloaded(const Path& file)
{
    tell(file, "storedFileLeftAlone", "notLoaded");
}

std::optional<nlohmann::json> loadJson(const Path& file, std::size_t maxBytes, Date now)
{
    const auto bytes = loadBytes(file, maxBytes, now);
    if (!bytes)
        return std::nullopt;
    auto document = parseWithinDepth(*bytes);
    if (document) {
        try {
            // Nothing this program writes holds one; 1e999 parses as an infinity.
            requireFiniteNumbers(*document);
            return document;
        } catch (const JsonEncodingError&) {
        }
    }
    setAsideUndecodable(file, now);
    return std::nullopt;
}

std::string encodeJson(const nlohmann::json& document)
{
    requireFiniteNumbers(document);
    return document.dump();
}

bool save(const Path& file, std::size_t maxBytes, const std::function<std::string()>& encode,
    const std::function<bool()>& dropOldest)
{
    if (refusedPlace(file))
        return false;
    for (;;) {
        const auto bytes = encode();
        if (bytes.size() <= maxBytes) {
            AppFiles::writeBytes(bytes, file);
            return true;
        }
        if (!dropOldest || !dropOldest()) {
            // The next start would refuse it and set the whole history aside: keep the former file.
            tell(file, "storedFileNotSaved", "tooLarge");
            return false;
        }
    }
}

bool saveIgnoringFailure(const Path& file, std::size_t maxBytes, const std::function<std::string()>& encode,
    const std::function<bool()>& dropOldest)
{
    try {
        return save(file, maxBytes, encode, dropOldest);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tallyvane::StoredFile
