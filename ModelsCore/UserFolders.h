#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tallyvane::UserFolders {

// The current user's home folder: $HOME when set and not empty, else the password database's.
std::filesystem::path home();
// The current user's login name from the password database; none when it has no entry.
std::optional<std::string> loginName();
// The user's temporary folder: $TMPDIR when set and not empty, else "/tmp".
std::filesystem::path temporary();
// A fresh random UUID in its canonical 36-character upper-case form.
std::string randomUUID();

} // namespace tallyvane::UserFolders
