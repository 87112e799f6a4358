#include "Tallyvane/ModelsUsage/LocalUsageFolderRules.h"

#include <algorithm>
#include <system_error>

#include <unistd.h>

namespace tallyvane::LocalUsageFolderRules {

namespace {

std::filesystem::path canonicalOrLexical(const std::filesystem::path& path)
{
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// The folder is the home folder or lies above it.
bool coversHome(const std::filesystem::path& folder, const std::filesystem::path& home)
{
    if (home.empty())
        return false;
    const auto wide = canonicalOrLexical(folder);
    const auto own = canonicalOrLexical(home);
    auto ownEnd = own.end();
    // A trailing separator is an empty last component.
    if (!own.empty() && own.filename().empty())
        --ownEnd;
    auto wideEnd = wide.end();
    if (!wide.empty() && wide.filename().empty() && wide != wide.root_path())
        --wideEnd;
    return std::mismatch(wide.begin(), wideEnd, own.begin(), ownEnd).first == wideEnd;
}

bool holdsLogin(const std::filesystem::path& folder)
{
    std::error_code error;
    for (const char* name : { "auth.json", ".credentials.json" }) {
        if (std::filesystem::exists(std::filesystem::symlink_status(folder / name, error)))
            return true;
    }
    return false;
}

} // namespace

bool resolves(const std::filesystem::path& folder, const std::filesystem::path& home)
{
    std::error_code error;
    return folder.is_absolute() && std::filesystem::is_directory(folder, error)
        && ::access(folder.c_str(), R_OK | X_OK) == 0 && !coversHome(folder, home);
}

std::optional<std::string> refusal(
    LocalUsageTool tool, const std::filesystem::path& folder, const std::filesystem::path& home)
{
    const std::string wanted(defaultFolder(tool));
    if (folder.is_absolute() && coversHome(folder, home))
        return "That folder holds your whole home folder. Choose " + wanted + " instead.";
    if (holdsLogin(folder))
        return "That folder also holds your login. Choose the " + wanted.substr(wanted.rfind('/') + 1)
            + " folder inside it instead.";
    if (!resolves(folder, home))
        return std::string("Access to that folder could not be saved.");
    return std::nullopt;
}

std::string abbreviatingHome(const std::string& path, const std::filesystem::path& home)
{
    std::string prefix = home.string();
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    if (prefix.empty() || prefix == "/")
        return path;
    // Only the home folder itself counts: "/home/al" must not eat the start of "/home/alice".
    std::string shown;
    std::size_t from = 0;
    for (auto at = path.find(prefix); at != std::string::npos; at = path.find(prefix, at + 1)) {
        const std::size_t end = at + prefix.size();
        if (at < from || (end < path.size() && path[end] != '/'))
            continue;
        shown.append(path, from, at - from).append("~");
        from = end;
    }
    return shown.append(path, from, std::string::npos);
}

} // namespace tallyvane::LocalUsageFolderRules
