/*
 * Puts a shell script into Claude Code's settings as its status-line command, tells whether it is
 * there, and takes it out again. install() writes the script, the backup and the earlier command
 * before it changes the settings, so the settings do not name a script that is yet to be written.
 * remove() takes the earlier command back from the file that install() left. The state they share
 * is on disk: the settings file and the status folder, which the script uses too.
 */
#include "ModelsCore/ClaudeStatusLine.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "MeterCore/AppFiles.h"
#include "MeterCore/JsonGuard.h"
#include "MeterCore/MeterError.h"
#include "MeterCore/StoredFile.h"
#include "ModelsCore/UserFolders.h"

namespace tallyvane::ClaudeStatusLine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::size_t kMaxSettingsBytes = 4'000'000;
constexpr std::size_t kMaxPreviousCommandBytes = 64'000;

MeterError settingsError(const std::string& sentence)
{
    return MeterError::unavailable(sentence);
}

// The file a write must replace: the end of a chain of symbolic links, so the link stays a link.
fs::path writeTarget(const fs::path& file)
{
    std::error_code error;
    fs::path target = file;
    // The hop limit ends a circle of links. A relative link counts from the folder that holds it:
    // "/h/.claude/settings.json" pointing to "../dot/s.json" gives "/h/.claude/../dot/s.json".
    for (int hops = 0; hops < 40 && fs::is_symlink(target, error); ++hops) {
        const auto next = fs::read_symlink(target, error);
        if (error)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// The settings object; an empty one when there is no file. A file that is there but is not a JSON
// object is refused, so it is never rewritten with "statusLine" alone.
json readSettings(const fs::path& file)
{
    std::error_code error;
    // exists() follows links and is false for a dangling one, so the link itself is asked about
    // too; otherwise a dangling link would pass for a missing file.
    if (!fs::exists(file, error) && !fs::is_symlink(file, error))
        return json::object();
    const auto bytes = AppFiles::readBytes(file, kMaxSettingsBytes);
    if (!bytes)
        throw settingsError("Claude Code's settings file could not be read.");
    const auto document = parseWithinDepth(*bytes);
    if (!document || !document->is_object())
        throw settingsError("Claude Code's settings file is not a JSON object.");
    return *document;
}

void writeSettings(const fs::path& file, const json& settings)
{
    const auto target = writeTarget(file);
    try {
        // The folder made is that of the link's target, which is where the file will be written.
        fs::create_directories(target.parent_path());
        // The file keeps its own mode: Claude Code's settings are the user's document.
        AppFiles::writeBytes(settings.dump(2) + "\n", target, {}, AppFiles::FileMode::document);
    } catch (const std::exception&) {
        throw settingsError("Claude Code's settings file could not be written.");
    }
}

// A status line of another kind, or one without a text command, reads as no command. An empty text
// is still returned as a command.
std::optional<std::string> commandOf(const json& settings)
{
    const auto line = settings.find("statusLine");
    if (line == settings.end() || !line->is_object())
        return std::nullopt;
    const auto command = line->find("command");
    if (command == line->end() || !command->is_string())
        return std::nullopt;
    return command->get<std::string>();
}

// Looks for the script anywhere in the command, so one that wraps it counts too. The two forms
// differ inside when the path holds a single quote: "/a/it's" is written as '/a/it'\''s', which
// does not contain the bare path.
bool namesScript(const std::string& command, const fs::path& scriptPath)
{
    return command.find(shellQuoted(scriptPath.string())) != std::string::npos
        || command.find(scriptPath.string()) != std::string::npos;
}

} // namespace

fs::path settingsFile()
{
    const char* folder = std::getenv("CLAUDE_CONFIG_DIR");
    if (folder && *folder)
        return fs::path(folder) / "settings.json";
    return UserFolders::home() / ".claude" / "settings.json";
}

fs::path statusFolder()
{
    return AppFiles::folder("models/claude-status");
}

std::string shellQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped between single quotes in sh, so the quoted part is closed, an
        // escaped quote is added, and a new part is opened.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    return quoted + "'";
}

std::string script(const fs::path& folder)
{
    // The input is read once into a variable because it is needed twice: for the snapshot and for
    // the earlier command. The rename swaps in a complete "latest.json", so a reader does not meet
    // a half-written one, and the umask keeps it private to the user. The earlier command is read
    // from its file at each run, and a missing or empty file skips it.
    return "#!/bin/sh\n"
           "# Added by Tallyvane. Saves Claude Code's status (including its usage\n"
           "# limits) for Tallyvane's Claude meter, then runs your previous status\n"
           "# line, if you had one. Remove it in Tallyvane \u2192 Settings \u2192 Accounts.\n"
           "dir="
        + shellQuoted(folder.string())
        + "\n"
          "input=$(cat)\n"
          "umask 077\n"
          "printf '%s' \"$input\" > \"$dir/latest.json.tmp\" && mv -f \"$dir/latest.json.tmp\" \"$dir/latest.json\"\n"
          "if [ -s \"$dir/previous-command\" ]; then printf '%s' \"$input\" | /bin/sh -c \"$(cat "
          "\"$dir/previous-command\")\"; fi";
}

bool isInstalled()
{
    // Every standard exception, unreadable settings included, counts as not installed.
    try {
        const auto scriptPath = statusFolder() / "statusline.sh";
        const auto command = commandOf(readSettings(settingsFile()));
        return command && namesScript(*command, scriptPath);
    } catch (const std::exception&) {
        return false;
    }
}

void install()
{
    fs::path folder;
    try {
        folder = statusFolder();
    } catch (const std::exception&) {
        throw settingsError("Tallyvane's status-line folder could not be made.");
    }
    const auto scriptPath = folder / "statusline.sh";
    try {
        AppFiles::writeBytes(script(folder), scriptPath);
        // The settings name the script by its path alone, so the shell needs the execute
        // permission to run it.
        fs::permissions(scriptPath, fs::perms::owner_all);
    } catch (const std::exception&) {
        throw settingsError("The status-line script could not be written.");
    }
    const auto file = settingsFile();
    // Settings that are refused here stop the installation before the backup, the saved command or
    // the settings are touched.
    auto settings = readSettings(file);

    auto backup = file;
    backup += ".tallyvane-backup";
    std::error_code error;
    // Only the first backup is kept. A later install would otherwise replace it with settings that
    // already name the script.
    if (fs::exists(file, error) && !fs::exists(backup, error)) {
        const auto bytes = AppFiles::readBytes(file, kMaxSettingsBytes);
        try {
            // The empty sentence is not shown: the handler below catches it and throws its own.
            if (!bytes)
                throw settingsError("");
            AppFiles::writeBytes(*bytes, backup, {}, AppFiles::FileMode::document);
        } catch (const std::exception&) {
            throw settingsError("Claude Code's settings could not be backed up.");
        }
    }

    // The script's own command must not be saved as the earlier one, or the script would start
    // itself again without end.
    if (const auto previous = commandOf(settings); previous && !namesScript(*previous, scriptPath)) {
        try {
            AppFiles::writeBytes(*previous, folder / "previous-command");
        } catch (const std::exception&) {
            throw settingsError("The earlier status-line command could not be saved.");
        }
    }

    // Other members of an existing "statusLine" object are kept; a value of another kind is
    // replaced by a new object.
    auto line = settings.contains("statusLine") && settings["statusLine"].is_object() ? settings["statusLine"]
                                                                                      : json::object();
    line["type"] = "command";
    line["command"] = shellQuoted(scriptPath.string());
    settings["statusLine"] = std::move(line);
    writeSettings(file, settings);
}

void removeStaleTemporaries()
{
    // Never made here: a program that never installed the status line has no folder.
    const auto folder = AppFiles::baseURL() / "models" / "claude-status";
    std::error_code error;
    // symlink_status() does not follow a link, so a link standing in the folder's place is left
    // alone.
    if (fs::is_directory(fs::symlink_status(folder, error)))
        AppFiles::removeStaleTemporaries(folder);
    // Claude Code's own folder: only the temporaries of the program's writes of these two files.
    const auto file = settingsFile();
    auto backup = file;
    backup += ".tallyvane-backup";
    StoredFile::removeStaleTemporariesOf(file);
    StoredFile::removeStaleTemporariesOf(backup);
}

void remove()
{
    const auto file = settingsFile();
    json settings;
    try {
        settings = readSettings(file);
    } catch (const MeterError&) {
        return; // settings that cannot be read do not name the script: nothing is installed
    }
    std::optional<fs::path> folder;
    try {
        folder = statusFolder();
    } catch (const std::exception&) {
    }
    const auto command = commandOf(settings);
    if (!folder || !command || !namesScript(*command, *folder / "statusline.sh"))
        return;
    const auto previous = AppFiles::readBytes(*folder / "previous-command", kMaxPreviousCommandBytes);
    // Only the command is put back; the other members of "statusLine" stay. An earlier command
    // saved as empty text is treated like none.
    if (previous && !previous->empty())
        settings["statusLine"]["command"] = *previous;
    else
        settings.erase("statusLine");
    writeSettings(file, settings);
    std::error_code ignored;
    // Deleted only after the settings are written, so a failed write leaves the earlier command
    // for another try. A failure to delete is ignored.
    fs::remove(*folder / "previous-command", ignored);
}

} // namespace tallyvane::ClaudeStatusLine
