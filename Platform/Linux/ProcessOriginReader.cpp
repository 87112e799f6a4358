#include "Platform/Linux/ProcessOriginReader.h"

#include <array>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "MeterCore/Utf8Text.h"
#include "MeterCore/AppFiles.h"
#include "MeterCore/ProcessAttribution.h"
#include "Platform/Linux/SocketOwnerMap.h"
#include "MeterCore/Text.h"

namespace tallyvane::ProcessOriginReader {

namespace {

// The label needs only the first 512 characters of the arguments.
constexpr std::size_t kMaxCommandLineBytes = 4096;
constexpr std::size_t kMaxCgroupBytes = 16 * 1024;
constexpr std::size_t kMaxFlatpakInfoBytes = 64 * 1024;

std::optional<std::string> executable(const std::filesystem::path& folder)
{
    std::array<char, 4096> target {};
    const ssize_t length = ::readlink((folder / "exe").c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    std::string_view path(target.data(), std::size_t(length));
    // A replaced or removed executable still names where it was.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.remove_suffix(deleted.size());
    return Utf8Text::replacingInvalid(path);
}

std::vector<std::string> arguments(const std::filesystem::path& folder)
{
    std::vector<std::string> words;
    const auto text = AppFiles::readBytes(folder / "cmdline", kMaxCommandLineBytes);
    if (!text)
        return words;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        words.push_back(Utf8Text::replacingInvalid(rest.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return words;
}

} // namespace

std::optional<std::string> unifiedCgroup(std::string_view text)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        if (line.starts_with("0::"))
            return Utf8Text::replacingInvalid(line.substr(3));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::optional<std::string> flatpakApplication(std::string_view text)
{
    bool inApplication = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = Text::trimmed(text.substr(0, end));
        if (line.starts_with('['))
            inApplication = line == "[Application]";
        else if (inApplication && line.starts_with("name")) {
            const auto value = line.substr(4);
            if (const auto rest = Text::trimmed(value); rest.starts_with('=')) {
                if (const auto name = Text::trimmed(rest.substr(1)); !name.empty())
                    return Utf8Text::replacingInvalid(name);
            }
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return std::nullopt;
}

ProcessOrigin read(std::int64_t pid, const std::filesystem::path& proc)
{
    const auto folder = proc / fmt::format("{}", pid);
    ProcessOrigin origin;
    origin.path = executable(folder);
    origin.label
        = ProcessAttribution::commandLabel(SocketOwnerMap::processName(pid, proc), origin.path, arguments(folder));
    if (const auto cgroup = AppFiles::readBytes(folder / "cgroup", kMaxCgroupBytes))
        origin.cgroup = unifiedCgroup(*cgroup);
    // Inside a Flatpak sandbox, its root holds the instance's description.
    if (const auto info = AppFiles::readBytes(folder / "root" / ".flatpak-info", kMaxFlatpakInfoBytes))
        origin.sandboxApp = flatpakApplication(*info);
    return origin;
}

} // namespace tallyvane::ProcessOriginReader
