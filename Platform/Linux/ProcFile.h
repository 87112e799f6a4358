#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "MeterCore/FileDescriptor.h"

namespace tallyvane::ProcFile {

// Reads at most `limit` bytes of the file at `relative` (to the open folder `folder`) into
// `buffer`, which is reused between calls to spare allocations on the hot path. No value when the
// file cannot be opened or read (a process that exited, a refused file).
std::optional<std::string_view> readAt(int folder, const char* relative, std::string& buffer, std::size_t limit);

// The same for a file the kernel writes whole in one read (a single record, like <pid>/stat or
// status): one read call, which saves the second call that only finds the end. Beyond `limit`
// the text is cut, as readAt cuts it.
std::optional<std::string_view> readRecordAt(int folder, const char* relative, std::string& buffer, std::size_t limit);

// A record file kept open, read again from its start with one pread into `buffer`'s whole size.
// No value when it reads nothing: a process's file reads nothing once the process ended.
std::optional<std::string_view> rereadRecord(int file, std::string& buffer);

// The same as readAt for a file already open, read from its current offset.
std::optional<std::string_view> readOpen(int file, std::string& buffer, std::size_t limit);

// A regular file opened for reading again and again; a FIFO in its place neither blocks nor counts
// (the descriptor returned is closed).
FileDescriptor openKept(const std::filesystem::path& file);

// The text of a kernel table kept open in `kept` (opened through openKept when it is not), read from
// its start until its end, at most `limit` bytes; opened again once when the kept file fails. No
// value when it cannot be read or is empty.
std::optional<std::string_view> readKept(
    FileDescriptor& kept, const std::filesystem::path& file, std::string& buffer, std::size_t limit);

// A record file read again and again, kept open between reads: one pread from its start where
// readAt opens, reads until the end and closes. It opens at a read when it is not open (the
// first, or the one after a failed read), so a file missing at first is found once it exists.
// For files that are rewritten in place, never replaced, as the kernel's are.
class KeptRecord {
public:
    KeptRecord(const char* relative, std::size_t limit)
        : m_relative(relative)
        , m_limit(limit)
    {
    }

    // What readAt(folder, relative, buffer, limit) reads, the buffer grown as the text needs.
    std::optional<std::string_view> read(int folder, std::string& buffer);

private:
    const char* m_relative;
    std::size_t m_limit;
    FileDescriptor m_file;
};

} // namespace tallyvane::ProcFile
