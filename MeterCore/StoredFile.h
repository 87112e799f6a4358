#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"

// The one way every store of the program loads and saves its file.
//
// Loading: a regular file only (never through a symbolic link), opened without blocking, refused
// over the store's size limit before it is read, parsed under the depth guard and decoded. A file
// that is there but cannot be used (unreadable, over the limit, not JSON, too deep, a non-finite
// number, of the wrong shape) is renamed to "<name>.unreadable-<time>" with one notice, and the
// store starts empty; the newest three such copies of a file are kept, each older one removed with
// a notice. A file that cannot be renamed so, and a folder, FIFO, symbolic link or device in the
// file's place, is left alone with one notice, and saving over it is refused (it would be lost,
// replaced or fail on every save).
//
// Saving: the store's encoding never exceeds its own read limit. The store may drop its oldest
// records until it fits; when it cannot, the former file stays and one notice says so.
namespace tallyvane::StoredFile {

using Path = std::filesystem::path;

// One line for the journal about a stored file.
struct Notice {
    // "storedFileSetAside", "storedFileLeftAlone", "storedFileNotSaved" or "storedFileAsideRemoved"
    std::string event;
    std::string file; // the file's name, without its folder
    // "unreadable", "overLimit", "undecodable", "folder", "fifo", "symlink", "otherKind", "tooLarge",
    // "notLoaded", "notSetAside", "unencodable"; for a removed copy, the copy's name
    std::string reason;
};
using NoticeSink = std::function<void(const Notice&)>;

// Where notices go; the program points it at its journal once at start, and the notices said
// before are handed to it then. Called on the thread that loads or saves. Each file and reason is
// said once per sink. Thread-safe.
void setNoticeSink(NoticeSink sink);

// The bytes of a stored file, or no value when it is missing or was set aside / left alone.
std::optional<std::string> loadBytes(const Path& file, std::size_t maxBytes, Date now);

// For a store with a decoder of its own: the file decoded by loadBytes did not decode; set aside.
void setAsideUndecodable(const Path& file, Date now);

// For a store that appends to its file, where a folder, FIFO, symbolic link or device in the file's
// place cannot be left alone: sets it aside with one notice ("storedFileSetAside" and its kind).
// Whether there was one.
bool setAsideOtherKind(const Path& file, Date now);

// For a store whose load failed for no fault of the file (out of memory, say): the store keeps the
// file as it is and saves nothing over it this session. One notice ("storedFileLeftAlone",
// "notLoaded").
void keptUnloaded(const Path& file);

// The parsed document (depth-guarded, every number finite), or no value as loadBytes, or when it
// does not parse (then it is set aside).
std::optional<nlohmann::json> loadJson(const Path& file, std::size_t maxBytes, Date now);

// The decoded file; a document that does not decode as T is set aside.
template <class T> std::optional<T> load(const Path& file, std::size_t maxBytes, Date now)
{
    auto document = loadJson(file, maxBytes, now);
    if (!document)
        return std::nullopt;
    try {
        return document->get<T>();
    } catch (const std::exception&) {
        setAsideUndecodable(file, now);
        return std::nullopt;
    }
}

// The compact encoding every JSON store writes; throws JsonEncodingError for a non-finite number.
std::string encodeJson(const nlohmann::json& document);

// Encodes with `encode` and writes it atomically (AppFiles::writeBytes) when it fits maxBytes.
// Larger, `dropOldest` is asked to drop the oldest records of the copy being saved and the copy is
// encoded again, while it says it dropped some; when nothing fits the former file stays and one
// notice ("tooLarge") says so. A folder, FIFO, symbolic link or device in the file's place, or a
// file that the last load could not set aside, is never written (one notice). An encoder that
// throws (text that is not UTF-8) is said once ("unencodable") and its exception passed on.
// Whether the file was written; a failing write throws as writeBytes.
bool save(const Path& file, std::size_t maxBytes, const std::function<std::string()>& encode,
    const std::function<bool()>& dropOldest = {});

// save, for a value with a JSON encoding; throws JsonEncodingError for a non-finite number.
template <class T>
bool saveJson(const T& value, const Path& file, std::size_t maxBytes, const std::function<bool()>& dropOldest = {})
{
    return save(
        file, maxBytes, [&value] { return encodeJson(nlohmann::json(value)); }, dropOldest);
}

// As save / saveJson, for a writer's job: a failure is reported by the result, never thrown, and
// the former file stays.
bool saveIgnoringFailure(const Path& file, std::size_t maxBytes, const std::function<std::string()>& encode,
    const std::function<bool()>& dropOldest = {});
template <class T>
bool saveJsonIgnoringFailure(
    const T& value, const Path& file, std::size_t maxBytes, const std::function<bool()>& dropOldest = {})
{
    return saveIgnoringFailure(
        file, maxBytes, [&value] { return encodeJson(nlohmann::json(value)); }, dropOldest);
}

// Removes the temporary files killed writes of `file` left beside it ("<name>.<16 hex digits>.tmp",
// as AppFiles::writeBytes names them), for a folder shared with other programs, where
// AppFiles::removeStaleTemporaries would take theirs too. At start, once the instance lock is held.
void removeStaleTemporariesOf(const Path& file);

// Drops the oldest quarter (at least one) of a list kept oldest first, never its last record: false
// when one or none is left, so a single record too large keeps the former file.
template <class List> bool dropOldestQuarter(List& list)
{
    if (list.size() < 2)
        return false;
    const auto count = std::max<std::size_t>(1, list.size() / 4);
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count));
    return true;
}

} // namespace tallyvane::StoredFile
