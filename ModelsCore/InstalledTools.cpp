/*
 * Finds the command line tools on disk by building an ordered list of possible paths and taking
 * the first that can be run. locate relies on candidates for the order and on isExecutableFile for
 * the check, so a change of order in the list changes which installation is used.
 */
#include "ModelsCore/InstalledTools.h"

#include "ModelsCore/NaturalOrder.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace tallyvane::InstalledTools {

namespace fs = std::filesystem;

namespace {

// Node versions installed through nvm, newest first by numeric comparison ("v20.10.0" before "v20.9.1").
std::vector<std::string> nvmVersions(const fs::path& home)
{
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder yields the end iterator at once, and an error while stepping ends the loop
    // with the names read so far; neither throws.
    for (fs::directory_iterator entry(home / ".nvm/versions/node", error); !error && entry != fs::directory_iterator();
         entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NaturalOrder::less(b, a); });
    return names;
}

// stat follows symbolic links, so a link to a program passes. The regular file test is needed
// because folders usually carry the execute permission too.
bool isExecutableFile(const fs::path& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string rawValue(Tool tool)
{
    return tool == Tool::claude ? "claude" : "codex";
}

std::string installHint(Tool tool)
{
    return tool == Tool::claude ? "Install Claude Code, then try again." : "Install the Codex CLI, then try again.";
}

std::vector<fs::path> candidates(Tool tool, const fs::path& home, const std::string& searchPath)
{
    const std::string name = rawValue(tool);
    std::vector<fs::path> result {
        home / ".local/bin" / name,
        fs::path("/usr/local/bin") / name,
        home / ".npm-global/bin" / name,
        home / ".bun/bin" / name,
    };
    if (tool == Tool::claude)
        result.push_back(home / ".claude/local/claude");
    for (const auto& version : nvmVersions(home))
        result.push_back(home / ".nvm/versions/node" / version / "bin" / name);
    std::string_view rest = searchPath;
    // "/a::b:/c" adds the tool under /a and /c: the empty entry and "b" are not absolute.
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path folder(rest.substr(0, colon));
        // Relative entries would depend on the working folder; they are never searched.
        if (folder.is_absolute())
            result.push_back(folder / name);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return result;
}

std::vector<fs::path> candidates(Tool tool, const fs::path& home)
{
    const char* path = std::getenv("PATH");
    // An unset PATH counts as empty, because a std::string must not be built from a null pointer.
    return candidates(tool, home, path ? path : "");
}

std::optional<fs::path> locate(Tool tool, const fs::path& home)
{
    for (const auto& candidate : candidates(tool, home))
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

} // namespace tallyvane::InstalledTools
