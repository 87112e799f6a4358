/*
 * Reads a process's name, origin and start time from its /proc files. readNamed and name each open
 * the proc folder once and pass that descriptor to the per-process readers, with readNaming as
 * their common step, so both arrive at the same name. startTicks stands apart and reads its one
 * file by path.
 */
#include "Platform/Linux/ProcessOriginReader.h"

#include <limits>
#include <vector>

#include <fcntl.h>

#include "MeterCore/AppFiles.h"
#include "MeterCore/FileDescriptor.h"
#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/ProcPidFiles.h"
#include "Platform/Linux/ProcPidFormats.h"
#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane::ProcessOriginReader {

namespace {

// The process's /proc folder, opened for the per-process readers; none for a pid out of range.
std::optional<FileDescriptor> openFolder(std::int64_t pid, const std::filesystem::path& proc)
{
    // This bound is what makes the later casts of the pid to 32 bits lossless.
    if (pid < 1 || pid > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    // The descriptor is of the proc root; the readers get the pid beside it.
    FileDescriptor folder(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return std::nullopt;
    return folder;
}

struct Naming {
    std::optional<std::string> path; // valid UTF-8
    ProcessAttribution::ProcessNaming naming;
};

// As the process reader names it: the exe link, and the arguments only where the rule needs them.
Naming readNaming(int folder, std::int64_t pid, const std::filesystem::path& proc)
{
    const auto id = std::int32_t(pid);
    Naming result;
    // The path ends up in stored rows, which must be valid UTF-8.
    if (const auto path = ProcPidFiles::executablePath(folder, id))
        result.path = Utf8Text::replacingInvalid(*path);
    // The arguments are read only if the naming rule calls the lambda, and unreadable ones count
    // as an empty list.
    result.naming = ProcessAttribution::naming(SocketOwnerMap::kernelName(pid, proc), result.path,
        [&] { return ProcPidFiles::arguments(folder, id).value_or(std::vector<std::string> {}); });
    return result;
}

} // namespace

NamedOrigin readNamed(std::int64_t pid, const std::filesystem::path& proc)
{
    NamedOrigin result;
    const auto folder = openFolder(pid, proc);
    // An empty name and a default origin stand for a process whose folder could not be opened.
    if (!folder)
        return result;
    auto [path, naming] = readNaming(folder->get(), pid, proc);
    result.name = Utf8Text::replacingInvalid(naming.name);
    auto& origin = result.origin;
    origin.path = std::move(path);
    origin.label = Utf8Text::replacingInvalid(naming.label);
    origin.script = std::move(naming.script);
    origin.cgroup = ProcPidFiles::cgroup(folder->get(), std::int32_t(pid));
    // Needs origin.path, so it follows the move above; the local `path` is spent by then.
    origin.sandboxApp = ProcPidFiles::sandboxApp(folder->get(), std::int32_t(pid), origin.path);
    return result;
}

ProcessOrigin read(std::int64_t pid, const std::filesystem::path& proc)
{
    return readNamed(pid, proc).origin;
}

std::string name(std::int64_t pid, const std::filesystem::path& proc)
{
    // Skips the cgroup and sandbox reads that readNamed would add.
    const auto folder = openFolder(pid, proc);
    return folder ? Utf8Text::replacingInvalid(readNaming(folder->get(), pid, proc).naming.name) : std::string();
}

std::optional<std::uint64_t> startTicks(std::int64_t pid, const std::filesystem::path& proc)
{
    const auto text = AppFiles::readBytes(proc / std::to_string(pid) / "stat", 4096);
    // A stat file that is missing or does not parse gives none.
    const auto stat = text ? ProcPidFormats::stat(*text) : std::nullopt;
    if (!stat)
        return std::nullopt;
    return stat->startTicks;
}

} // namespace tallyvane::ProcessOriginReader
