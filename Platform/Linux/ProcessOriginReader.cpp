#include "Platform/Linux/ProcessOriginReader.h"

#include <limits>
#include <vector>

#include <fcntl.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/Utf8Text.h"
#include "Platform/Linux/ProcPidFiles.h"
#include "Platform/Linux/SocketOwnerMap.h"

namespace tallyvane::ProcessOriginReader {

ProcessOrigin read(std::int64_t pid, const std::filesystem::path& proc)
{
    ProcessOrigin origin;
    const FileDescriptor folder(::open(proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || pid < 1 || pid > std::numeric_limits<std::int32_t>::max())
        return origin;
    const auto id = std::int32_t(pid);
    // The path ends up in stored rows, which must be valid UTF-8.
    if (const auto path = ProcPidFiles::executablePath(folder.get(), id))
        origin.path = Utf8Text::replacingInvalid(*path);
    // As the process reader names it.
    auto naming = ProcessAttribution::naming(SocketOwnerMap::kernelName(pid, proc), origin.path,
        [&] { return ProcPidFiles::arguments(folder.get(), id).value_or(std::vector<std::string> {}); });
    origin.label = Utf8Text::replacingInvalid(naming.label);
    origin.script = std::move(naming.script);
    origin.cgroup = ProcPidFiles::cgroup(folder.get(), id);
    origin.sandboxApp = ProcPidFiles::sandboxApp(folder.get(), id, origin.path);
    return origin;
}

} // namespace tallyvane::ProcessOriginReader
