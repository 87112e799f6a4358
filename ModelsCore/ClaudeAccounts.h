#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tallyvane {

// A further Claude Code account: a configuration folder other than ~/.claude.
struct ClaudeAccount {
    std::string id; // 8 lowercase hexadecimal digits of the folder's SHA-256
    std::filesystem::path folder; // standardized
    std::string label;
    std::optional<std::string> email;

    bool operator==(const ClaudeAccount&) const = default;
};

namespace ClaudeAccounts {

// The further Claude Code folders of `home`: those of the claude-multiprofile list
// (".config/claude-multiprofile/profiles.json"), then every signed-in sibling ".claude-<label>" of
// the default folder; sorted by label, digits by value, case ignored. Only reads; never fails.
std::vector<ClaudeAccount> discover(const std::filesystem::path& home);

// The identifier of a folder: the first four bytes of the SHA-256 of its standardized path.
std::string identifier(const std::filesystem::path& folder);

// The path without "." segments, repeated separators or a trailing separator, ".." resolved.
std::filesystem::path standardized(const std::filesystem::path& folder);

} // namespace ClaudeAccounts

} // namespace tallyvane
