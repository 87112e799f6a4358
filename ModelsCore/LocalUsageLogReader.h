#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallyvane {

// Every "*.jsonl" regular file below `folder` (hidden ones too, symbolic links not followed), path
// to size, in byte order of the path, however deep. Throws std::filesystem::filesystem_error with
// permission_denied when the folder itself cannot be listed; entries that cannot be read are skipped,
// and the folders below it that could not be opened are added to `unreadable` (their paths with a
// "/" at the end).
std::map<std::string, std::uint64_t> listLogFiles(
    const std::filesystem::path& folder, std::vector<std::string>* unreadable = nullptr);

// Which lines of a log can hold usage: those holding any of `anyOf` and all of `allOf`, byte for
// byte. Every other line is skipped without being looked at further.
struct LogLineFilter {
    std::vector<std::string_view> anyOf;
    std::vector<std::string_view> allOf;
};

// Reads log files in large chunks and hands on the complete lines that pass a filter. One reader
// is reused for every file of a scan so its buffer is allocated once.
class LocalUsageLogReader {
public:
    static constexpr std::size_t kChunkBytes = 8'388'608;
    // A line that has not ended after this many bytes is dropped.
    static constexpr std::size_t kLongestPendingLine = 67'108'864;

    // Tests make the chunks and the longest line small to reach their edges with small files.
    explicit LocalUsageLogReader(
        std::size_t chunkBytes = kChunkBytes, std::size_t longestPendingLine = kLongestPendingLine);
    ~LocalUsageLogReader();
    LocalUsageLogReader(const LocalUsageLogReader&) = delete;
    LocalUsageLogReader& operator=(const LocalUsageLogReader&) = delete;

    // Reads `path` from `start` up to `end`. Lines are handed on without their line feed; the
    // bytes behind each line stay readable for at least kLinePadding bytes (what the JSON parser
    // needs). After every chunk `onOffset` gets the offset just after the last complete line.
    // Throws std::system_error when the file cannot be opened or read. A path of any length is read.
    void read(const std::string& path, std::uint64_t start, std::uint64_t end, const LogLineFilter& filter,
        const std::function<void(std::string_view)>& onLine, const std::function<void(std::uint64_t)>& onOffset);

    static constexpr std::size_t kLinePadding = 64;

private:
    // Grows the buffer to `bytes`, keeping its first `keep` bytes.
    void reserve(std::size_t bytes, std::size_t keep);
    // Hands on the passing lines of data[0, regionEnd), a run of complete lines.
    static void filterLines(const char* data, std::size_t regionEnd, const LogLineFilter& filter,
        const std::function<void(std::string_view)>& onLine);

    std::size_t m_chunkBytes;
    std::size_t m_longestPendingLine;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
};

} // namespace tallyvane
