#pragma once

#include <filesystem>
#include <string>

namespace tallyvane::UserFolders {

// The current user's home folder: $HOME when set and not empty, else the password database's.
std::filesystem::path home();
// The user's temporary folder: $TMPDIR when set and not empty, else "/tmp".
std::filesystem::path temporary();
// A fresh random UUID in its canonical 36-character upper-case form.
std::string randomUUID();

} // namespace tallyvane::UserFolders
