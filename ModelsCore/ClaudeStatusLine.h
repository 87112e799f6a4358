#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The Claude Code status line of the program: a small shell script, named as Claude Code's
// status-line command, that saves each status Claude Code hands it (its usage limits included) to
// "models/claude-status/latest.json" and then runs the user's earlier command, so that one keeps
// working. Nothing is kept in memory: "installed" is what Claude Code's settings file says.
namespace tallyvane::ClaudeStatusLine {

// "settings.json" in $CLAUDE_CONFIG_DIR when set and not empty, else in ~/.claude.
std::filesystem::path settingsFile();
// The status folder "models/claude-status", created 0700 when missing.
std::filesystem::path statusFolder();

// The text between single quotes for /bin/sh: every "'" written as "'\''".
std::string shellQuoted(std::string_view text);
// The script for a status folder: nine lines, no line feed after the last.
std::string script(const std::filesystem::path& folder);

// Whether the settings' "statusLine" is an object whose "command" text names the script.
bool isInstalled();
// Writes the script (0700), keeps a first backup of the settings and the earlier command, and
// names the script as the status-line command. A settings file that is there but cannot be read as
// a JSON object is left as it is and refused. Throws MeterError; steps already done stay done.
void install();
// Puts the earlier command back, or removes "statusLine" when there was none; nothing when the
// status line is not installed (also when the settings cannot be read as a JSON object). Throws
// MeterError when the settings cannot be written.
void remove();
// Removes what writes killed midway left: in the status folder (the script and the earlier
// command; "latest.json.tmp" belongs to the script, which may be running) and beside the settings
// file and its backup. At start, once the instance lock is held.
void removeStaleTemporaries();

} // namespace tallyvane::ClaudeStatusLine
