#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "MeterCore/Date.h"
#include "MeterCore/FileDescriptor.h"

namespace tallyvane::AppFiles {

using Path = std::filesystem::path;

// $XDG_DATA_HOME/Skyloam, or ~/.local/share/Skyloam. Only a location; never created here.
Path baseURL();
// $XDG_CONFIG_HOME when it is absolute, else ~/.config. Only a location.
Path configHome();

// The base folder plus a relative path ("cache", "models/claude"), created 0700 with every missing
// parent. An existing folder is accepted as it is. Throws std::filesystem::filesystem_error; a path
// that is absolute or climbs out with ".." throws std::invalid_argument.
Path folder(std::string_view relativePath);

// The write(2) used for the file's bytes; tests pass one that fails part-way.
using WriteFunction = std::function<ssize_t(int fd, const void* bytes, std::size_t count)>;

// Who may read a written file.
enum class FileMode {
    ownerOnly, // 0600 whatever the umask: every file of the program's own
    document, // a file the user chose: the mode of the file it replaces, else 0666 narrowed by the umask
};

// Replaces `destination` atomically: a temporary file in the same folder, created with O_EXCL
// (0600, or 0666 for a new document), is written, fsync'ed and renamed over it, then the folder is
// fsync'ed. On any failure up to the rename the temporary file is removed, the former file is left
// intact and std::system_error is thrown. Once renamed the new file is in place: a failing fsync of
// the folder no longer fails the write.
void writeBytes(std::string_view bytes, const Path& destination, const WriteFunction& write = {},
    FileMode mode = FileMode::ownerOnly);

// Encodes compact JSON and writes it atomically. A non-finite number anywhere in the document
// throws JsonEncodingError before anything touches the disk.
void writeJson(const nlohmann::json& document, const Path& destination, const WriteFunction& write = {});

template <class T> void write(const T& value, const Path& destination)
{
    writeJson(nlohmann::json(value), destination);
}

// Removes the temporary files that writes killed midway left in the folder (names ending in
// ".<16 hex digits>.tmp"). Every folder the program writes is swept with it at start, once the
// instance lock is held, so no write of this program can be under way there.
void removeStaleTemporaries(const Path& folder);

// Moves a stored file that is there but cannot be used (unreadable, of another kind, over its size
// limit, undecodable) to "<name>.unreadable-<unix seconds>" beside it ("-2", "-3", ... appended when
// that name is taken), so nothing the program writes in its place destroys it. The new path; no
// value when nothing is there or it cannot be moved.
std::optional<Path> setAside(const Path& file, Date now);

// Opens a file of the program for appending, created 0600 when missing. The open never blocks and
// never follows a symbolic link, and anything but a regular file is refused (a negative
// descriptor), so a FIFO or a device put in the file's place cannot hang or feed the caller.
FileDescriptor openForAppend(const Path& file);

// Reads a whole file of at most maxBytes. No value when it is missing, unreadable, not a regular
// file or larger than maxBytes (checked before reading). The open never blocks, so a FIFO or a
// device put in the file's place is refused instead of hanging the caller.
std::optional<std::string> readBytes(const Path& source, std::size_t maxBytes);

} // namespace tallyvane::AppFiles
