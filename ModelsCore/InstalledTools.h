#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tallyvane::InstalledTools {

enum class Tool { claude, codex };

// The executable's file name: "claude" or "codex".
std::string rawValue(Tool tool);
// The sentence that follows a client's own "not found" sentence.
std::string installHint(Tool tool);

// Where the tool may be installed, in order of preference, for the home folder `home`:
// ~/.local/bin, /usr/local/bin, ~/.npm-global/bin, ~/.bun/bin; for claude also its own
// ~/.claude/local/claude; then the bin folders of nvm's node versions (newest version first);
// then every absolute folder of `searchPath` (a PATH value) in its order. Nothing is checked,
// resolved or de-duplicated; folders that cannot be listed add nothing.
std::vector<std::filesystem::path> candidates(
    Tool tool, const std::filesystem::path& home, const std::string& searchPath);
// The same with this process's PATH.
std::vector<std::filesystem::path> candidates(Tool tool, const std::filesystem::path& home);

// The first candidate that is a regular file the user may execute; none when there is none.
std::optional<std::filesystem::path> locate(Tool tool, const std::filesystem::path& home);

} // namespace tallyvane::InstalledTools
