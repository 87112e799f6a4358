#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

} // namespace tallyvane::ProcFile
