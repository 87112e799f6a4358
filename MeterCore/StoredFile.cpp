#include "MeterCore/StoredFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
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
    // Files found unusable that could not be set aside: what is there stays, so nothing is saved
    // over them until a later load finds them gone or good.
    std::set<std::string> heldBack;
};

constexpr std::size_t kMaxWaitingNotices = 64;
// Set-aside copies kept per stored file (each may be as large as the file's limit).
constexpr std::size_t kKeptAsideCopies = 3;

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

void holdBack(const Path& file, bool held)
{
    auto& shared = notices();
    std::lock_guard lock(shared.mutex);
    if (held)
        shared.heldBack.insert(file.string());
    else
        shared.heldBack.erase(file.string());
}

bool isHeldBack(const Path& file)
{
    auto& shared = notices();
    std::lock_guard lock(shared.mutex);
    return shared.heldBack.contains(file.string());
}

// The time in a set-aside copy's name ("<name>.unreadable-<seconds>" with "-<n>" for a second copy
// of the same second), to order the copies by; no value for any other name.
std::optional<std::pair<std::uint64_t, std::uint64_t>> asideTime(std::string_view candidate, std::string_view prefix)
{
    if (!candidate.starts_with(prefix))
        return std::nullopt;
    const auto tail = candidate.substr(prefix.size());
    const auto dash = tail.find('-');
    std::pair<std::uint64_t, std::uint64_t> time { 0, 1 };
    const auto parse = [](std::string_view digits, std::uint64_t& into) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), into);
        return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
    };
    if (!parse(tail.substr(0, dash), time.first)
        || (dash != std::string_view::npos && !parse(tail.substr(dash + 1), time.second)))
        return std::nullopt;
    return time;
}

// Keeps the newest kKeptAsideCopies copies of the file set aside; each older one removed is said.
void removeOldAsideCopies(const Path& file)
{
    const std::string prefix = file.filename().string() + ".unreadable-";
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, Path>> copies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        std::error_code ignored;
        if (const auto time = asideTime(entry.path().filename().native(), prefix);
            time && entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
            copies.emplace_back(*time, entry.path());
    }
    if (copies.size() <= kKeptAsideCopies)
        return;
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto it = copies.begin() + kKeptAsideCopies; it != copies.end(); ++it)
        if (std::error_code failed; std::filesystem::remove(it->second, failed))
            tell(file, "storedFileAsideRemoved", it->second.filename().string());
}

void setAside(const Path& file, Date now, std::string reason)
{
    if (AppFiles::setAside(file, now)) {
        holdBack(file, false);
        tell(file, "storedFileSetAside", std::move(reason));
        removeOldAsideCopies(file);
    } else {
        // Never overwrite what could not be moved out of the way.
        holdBack(file, true);
        tell(file, "storedFileLeftAlone", std::move(reason));
    }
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
    if (isHeldBack(file)) {
        tell(file, "storedFileNotSaved", "notSetAside");
        return true;
    }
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

// The encoding, or the exception the encoder threw once it is said (text that is not UTF-8, a
// non-finite number: the former file stays).
std::string encodeOrSay(const Path& file, const std::function<std::string()>& encode)
{
    try {
        return encode();
    } catch (const nlohmann::json::exception&) {
        tell(file, "storedFileNotSaved", "unencodable");
        throw;
    } catch (const JsonEncodingError&) {
        tell(file, "storedFileNotSaved", "unencodable");
        throw;
    }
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
    // Copies an earlier version left beyond the newest three go at the first load.
    removeOldAsideCopies(file);
    struct stat info { };
    if (::lstat(file.c_str(), &info) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        holdBack(file, !missing);
        if (!missing)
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
    holdBack(file, false);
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
        const auto bytes = encodeOrSay(file, encode);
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
