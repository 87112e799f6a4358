#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/ApplicationId.h"

namespace tallyvane {

// The program's login item: an XDG autostart desktop entry. The user's file stands; without it, an
// entry of the same name in a system folder (one a package installed) starts the program all the
// same. Enabled means the entry that stands is there and does not say Hidden=true (how desktops
// record a switched-off entry). Blocking file calls; any thread, one caller at a time.
class AutostartEntry {
public:
    static constexpr const char* kApplicationId = tallyvane::kApplicationId;
    // Hidden=true is all that is read; an entry is a few hundred bytes.
    static constexpr std::size_t kMaxReadBytes = 64 * 1024;

    // $XDG_CONFIG_HOME/autostart/<id>.desktop, or ~/.config/autostart/<id>.desktop.
    static std::filesystem::path standardFile(std::string_view applicationId = kApplicationId);
    // <folder>/autostart/<id>.desktop for each folder of $XDG_CONFIG_DIRS (/etc/xdg when unset), in
    // its order of precedence.
    static std::vector<std::filesystem::path> systemFiles(std::string_view applicationId = kApplicationId);
    // The running program's own executable: /proc/self/exe, or, when that reads "… (deleted)"
    // because the file was replaced in place, the path it was started from (that path without the
    // mark, else the first argument resolved against the working folder or PATH).
    static std::filesystem::path ownExecutable();
    // The same from its parts: the link's text, the first argument, PATH and the working folder.
    // The first candidate that is an executable regular file; else the link's text without the
    // mark.
    static std::filesystem::path resolveExecutable(std::string_view procExe, std::string_view argument0,
        std::string_view pathVariable, const std::filesystem::path& workingFolder);

    // The entry at `file` that starts `executable`, over the system entries `systemFiles`.
    AutostartEntry(std::filesystem::path file, std::filesystem::path executable,
        std::vector<std::filesystem::path> systemFiles = {});
    // The standard file, the own executable and the system files.
    AutostartEntry();

    // The user's entry when there is one, else the first system entry there is.
    bool enabled() const;
    // Writes the entry atomically (its folder made when missing). Throws std::system_error with
    // the system's text, std::invalid_argument for a path a desktop entry cannot carry.
    void enable() const;
    // Removes the user's entry; one that is not there is fine. A system entry then stands. Throws
    // std::system_error.
    void disable() const;
    // An enabled entry whose Exec line starts a program that no longer exists (a removed build, an
    // uninstalled copy) is written again for this executable; true when it was. An entry for
    // another copy that is still there, a switched-off or a missing entry stays. Throws as enable()
    // does.
    bool mend() const;

    // The file's text.
    std::string contents() const;
    // One argument of an Exec line: always in double quotes with `"`, backquote, `$` and `\`
    // escaped by a backslash inside them; the string value's own escaping then doubles every
    // backslash (a `\` in the path is written `\\\\`), and `%` is doubled. Throws
    // std::invalid_argument for text that is not UTF-8 or holds control characters.
    static std::string quotedArgument(std::string_view argument);

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    std::filesystem::path m_executable;
    std::vector<std::filesystem::path> m_systemFiles;
};

} // namespace tallyvane
