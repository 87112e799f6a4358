/*
 * Reads one process's files relative to an open /proc descriptor and hands their text to the
 * parsers in ProcPidFormats. Each call builds its path with PidPath and opens the file afresh, so
 * two calls for the same pid may see different moments, or a process that has ended in between.
 */
#include "Platform/Linux/ProcPidFiles.h"

#include <algorithm>
#include <charconv>

#include <unistd.h>

#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ProcPidFormats.h"

namespace tallyvane::ProcPidFiles {

namespace {

constexpr std::size_t kMaxCgroupBytes = 16 * 1024;
constexpr std::size_t kMaxFlatpakInfoBytes = 64 * 1024;

std::optional<std::string> readFile(int proc, std::int32_t pid, const char* name, std::size_t limit)
{
    std::string buffer;
    const auto text = ProcFile::readAt(proc, PidPath(pid, name).c_str(), buffer, limit);
    if (!text)
        return std::nullopt;
    // The view points into the local buffer, so the text is copied before that goes.
    return std::string(*text);
}

} // namespace

PidPath::PidPath(std::int32_t pid, std::string_view name)
{
    // Sixteen characters hold any 32-bit number, at most eleven with its sign, so the conversion
    // cannot fail.
    auto [end, error] = std::to_chars(text.data(), text.data() + 16, pid);
    *end++ = '/';
    // The last byte is left at its initial zero, which ends the string; a longer name is cut. For
    // pid 1234 the name starts at offset 5 and has room for 58 bytes.
    name.copy(end, std::min(name.size(), std::size_t(text.data() + text.size() - 1 - end)));
}

std::optional<std::string> executablePath(int proc, std::int32_t pid)
{
    std::array<char, 4096> target {};
    const ssize_t length = ::readlinkat(proc, PidPath(pid, "exe").c_str(), target.data(), target.size());
    // readlinkat cuts a long target silently and adds no terminating zero, so a completely filled
    // buffer counts as cut and gives no path.
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    std::string path(target.data(), std::size_t(length));
    // The kernel marks an executable replaced on disk; the path is still the best name.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

std::optional<std::vector<std::string>> arguments(int proc, std::int32_t pid)
{
    const auto bytes = readFile(proc, pid, "cmdline", kMaxArgumentBytes);
    if (!bytes)
        return std::nullopt;
    return ProcPidFormats::arguments(*bytes);
}

std::optional<std::string> cgroup(int proc, std::int32_t pid)
{
    const auto text = readFile(proc, pid, "cgroup", kMaxCgroupBytes);
    if (!text)
        return std::nullopt;
    return ProcPidFormats::unifiedCgroup(*text);
}

std::optional<std::string> sandboxApp(int proc, std::int32_t pid, const std::optional<std::string>& path)
{
    if (path) {
        // The path test comes first because it needs no file to be opened.
        if (auto snap = ProcPidFormats::snapName(*path))
            return snap;
    }
    // Readable only where this program may look into the process (its own user's processes).
    if (const auto info = readFile(proc, pid, "root/.flatpak-info", kMaxFlatpakInfoBytes))
        return ProcPidFormats::flatpakApplication(*info);
    return std::nullopt;
}

} // namespace tallyvane::ProcPidFiles
