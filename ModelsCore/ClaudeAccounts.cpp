/*
 * Lists the configuration folders under a home that belong to further Claude accounts. discover()
 * takes the profile list first and the ".claude-" siblings second, and merges both in a map keyed
 * by identifier(), so a folder found twice appears once with its listed label. Paths pass through
 * standardized() before they are compared or hashed, because one folder spelled in two ways would
 * otherwise count as two.
 */
#include "ModelsCore/ClaudeAccounts.h"

#include <algorithm>
#include <map>

#include <openssl/sha.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/LocalizedOrder.h"
#include "ModelsCore/JsonValues.h"

namespace tallyvane::ClaudeAccounts {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Claude Code's own file also keeps its project history, so it can grow large.
constexpr std::size_t kSignInFileLimit = 64 << 20;
constexpr std::size_t kProfileListLimit = 1 << 20;

std::optional<std::string> email(const fs::path& folder)
{
    const auto bytes = AppFiles::readBytes(folder / ".claude.json", kSignInFileLimit);
    if (!bytes)
        return std::nullopt;
    const auto document = parseWithinDepth(*bytes).value_or(json());
    const auto* account = JsonValues::object(document, "oauthAccount");
    return account ? JsonValues::text(*account, "emailAddress") : std::nullopt;
}

bool isFolder(const fs::path& path)
{
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    std::error_code error;
    return fs::is_directory(path, error);
}

std::vector<std::pair<std::string, fs::path>> profiles(const fs::path& home)
{
    const auto bytes = AppFiles::readBytes(home / ".config/claude-multiprofile/profiles.json", kProfileListLimit);
    const auto document = bytes ? parseWithinDepth(*bytes).value_or(json()) : json();
    const auto list = document.is_object() ? document.find("profiles") : document.end();
    // One entry that isn't an object discards the whole list, whereas an object without a usable
    // name or folder is skipped on its own below.
    if (!document.is_object() || list == document.end() || !list->is_array()
        || !std::all_of(list->begin(), list->end(), [](const json& entry) { return entry.is_object(); }))
        return {};
    std::vector<std::pair<std::string, fs::path>> result;
    for (const auto& entry : *list) {
        const auto name = JsonValues::text(entry, "name");
        const auto* code = JsonValues::object(entry, "code");
        auto folder = code ? JsonValues::text(*code, "configDir") : std::nullopt;
        if (!name || name->empty() || !folder || folder->empty())
            continue;
        // With the home /home/a, "~/work" becomes "/home/a/work".
        if (folder->starts_with('~'))
            *folder = home.string() + folder->substr(1);
        result.emplace_back(*name, *folder);
    }
    return result;
}

} // namespace

fs::path standardized(const fs::path& folder)
{
    auto text = folder.lexically_normal().string();
    // lexically_normal keeps a trailing separator: "/a/./b//" becomes "/a/b/" and then "/a/b"
    // here. The size test leaves the root "/" intact. Symbolic links are not resolved.
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    return text;
}

std::string identifier(const fs::path& folder)
{
    const auto path = standardized(folder).string();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    ::SHA256(reinterpret_cast<const unsigned char*>(path.data()), path.size(), digest);
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", digest[0], digest[1], digest[2], digest[3]);
}

std::vector<ClaudeAccount> discover(const fs::path& home)
{
    const auto defaultPath = standardized(home / ".claude");
    std::map<std::string, ClaudeAccount> found;
    for (const auto& [label, configured] : profiles(home)) {
        const auto folder = standardized(configured);
        if (!isFolder(folder) || folder == defaultPath)
            continue;
        auto id = identifier(folder);
        // try_emplace keeps an existing entry, so of two list entries for one folder the first
        // gives the label.
        found.try_emplace(id, ClaudeAccount { id, folder, label, email(folder) });
    }
    // With an error code, a home that can't be read ends the loop and keeps the accounts found so
    // far.
    std::error_code error;
    for (fs::directory_iterator entry(home, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const auto name = entry->path().filename().string();
        if (!name.starts_with(".claude-"))
            continue;
        const auto folder = standardized(entry->path());
        if (!isFolder(folder) || folder == defaultPath)
            continue;
        // A sibling is listed only when it holds a signed-in account.
        auto address = email(folder);
        if (!address)
            continue;
        auto id = identifier(folder);
        // The prefix ".claude-" has 8 characters, so ".claude-work" gets the label "work".
        found.try_emplace(id, ClaudeAccount { id, folder, name.substr(8), address });
    }
    std::vector<ClaudeAccount> accounts;
    for (auto& [id, account] : found)
        accounts.push_back(std::move(account));
    const LocalizedOrder order;
    // The accounts arrive in the order of their identifiers, and a stable sort keeps that order
    // among equal labels, so the result doesn't depend on the directory order.
    std::stable_sort(
        accounts.begin(), accounts.end(), [&order](const auto& a, const auto& b) { return order(a.label, b.label); });
    return accounts;
}

} // namespace tallyvane::ClaudeAccounts
