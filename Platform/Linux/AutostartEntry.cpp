#include "Platform/Linux/AutostartEntry.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Utf8Text.h"

#include <unistd.h>

namespace tallyvane {

namespace {

bool hiddenLine(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    constexpr std::string_view key = "Hidden";
    if (!line.starts_with(key))
        return false;
    line.remove_prefix(key.size());
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    if (!line.starts_with('='))
        return false;
    line.remove_prefix(1);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return line == "true";
}

// What the kernel appends to /proc/self/exe once the file it names was replaced or removed.
constexpr std::string_view kDeletedMark = " (deleted)";

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The first line of a text split at `separator`, and the rest.
std::string_view nextPart(std::string_view& rest, char separator)
{
    const auto end = rest.find(separator);
    const auto part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

// The Exec line's value of the main group, as written.
std::optional<std::string_view> execValue(std::string_view text)
{
    bool mainGroup = false;
    while (!text.empty()) {
        const auto line = nextPart(text, '\n');
        if (line.starts_with('['))
            mainGroup = line.starts_with("[Desktop Entry]");
        else if (mainGroup && line.starts_with("Exec="))
            return line.substr(5);
    }
    return std::nullopt;
}

// The string value's escapes undone: \s, \n, \t, \r and \\.
std::string unescapedValue(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return text;
}

// The program an Exec value starts: its first argument, in double quotes or up to a blank, with
// the quoting's escapes and the doubled "%" undone.
std::string execProgram(std::string_view exec)
{
    const std::string command = unescapedValue(exec);
    std::string program;
    std::size_t i = command.find_first_not_of(' ');
    const bool quoted = i != std::string::npos && command[i] == '"';
    for (i += quoted ? 1 : 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted ? c == '"' : c == ' ' || c == '\t')
            break;
        if ((quoted && c == '\\' && i + 1 < command.size())
            || (c == '%' && i + 1 < command.size() && command[i + 1] == '%'))
            ++i;
        program += command[i];
    }
    return program;
}

// `name` in the folders of a PATH value (an empty entry is the working folder).
std::optional<std::filesystem::path> foundOnPath(
    std::string_view name, std::string_view pathVariable, const std::filesystem::path& workingFolder)
{
    std::error_code error;
    for (std::string_view rest = pathVariable; !rest.empty();) {
        const auto folder = nextPart(rest, ':');
        const auto path = std::filesystem::weakly_canonical(
            (folder.empty() ? workingFolder : workingFolder / folder) / name, error);
        if (!error && isExecutableFile(path))
            return path;
    }
    return std::nullopt;
}

// Whether the entry at `file` starts the program; none when there is no entry to read.
std::optional<bool> entryEnabled(const std::filesystem::path& file)
{
    const auto text = AppFiles::readBytes(file, AutostartEntry::kMaxReadBytes);
    if (!text)
        return std::nullopt;
    // Keys before the first group header belong to no group; Hidden counts in the main group only.
    bool mainGroup = false;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto line = nextPart(rest, '\n');
        if (line.starts_with('['))
            mainGroup = line.starts_with("[Desktop Entry]");
        else if (mainGroup && hiddenLine(line))
            return false;
    }
    return true;
}

} // namespace

std::filesystem::path AutostartEntry::standardFile(std::string_view applicationId)
{
    return AppFiles::configHome() / "autostart" / (std::string(applicationId) + ".desktop");
}

std::filesystem::path AutostartEntry::resolveExecutable(std::string_view procExe, std::string_view argument0,
    std::string_view pathVariable, const std::filesystem::path& workingFolder)
{
    if (!procExe.ends_with(kDeletedMark) && isExecutableFile(std::filesystem::path(procExe)))
        return std::filesystem::path(procExe);
    std::string_view started = procExe;
    if (started.ends_with(kDeletedMark))
        started.remove_suffix(kDeletedMark.size());
    if (isExecutableFile(std::filesystem::path(started)))
        return std::filesystem::path(started);
    std::error_code error;
    if (argument0.find('/') != std::string_view::npos) {
        const auto path = std::filesystem::weakly_canonical(workingFolder / argument0, error);
        if (!error && isExecutableFile(path))
            return path;
    } else if (!argument0.empty()) {
        if (const auto found = foundOnPath(argument0, pathVariable, workingFolder))
            return *found;
    }
    return std::filesystem::path(started);
}

std::filesystem::path AutostartEntry::ownExecutable()
{
    std::error_code error;
    const auto link = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto procExe = error ? std::string() : link.string();
    // The first argument as the program was started, from the kernel's copy of the command line.
    const auto commandLine = AppFiles::readBytes("/proc/self/cmdline", kMaxReadBytes).value_or(std::string());
    const std::string argument0 = commandLine.substr(0, commandLine.find('\0'));
    const char* path = std::getenv("PATH");
    const auto working = std::filesystem::current_path(error);
    return resolveExecutable(procExe, argument0, path ? path : "", error ? std::filesystem::path("/") : working);
}

std::vector<std::filesystem::path> AutostartEntry::systemFiles(std::string_view applicationId)
{
    const char* variable = std::getenv("XDG_CONFIG_DIRS");
    const std::string_view folders = variable && *variable ? variable : "/etc/xdg";
    std::vector<std::filesystem::path> files;
    for (std::string_view rest = folders; !rest.empty();) {
        const std::filesystem::path folder(nextPart(rest, ':'));
        // Base directories must be absolute; a relative one is ignored.
        if (folder.is_absolute())
            files.push_back(folder / "autostart" / (std::string(applicationId) + ".desktop"));
    }
    return files;
}

AutostartEntry::AutostartEntry(
    std::filesystem::path file, std::filesystem::path executable, std::vector<std::filesystem::path> systemFiles)
    : m_file(std::move(file))
    , m_executable(std::move(executable))
    , m_systemFiles(std::move(systemFiles))
{
}

AutostartEntry::AutostartEntry()
    : AutostartEntry(standardFile(), ownExecutable(), systemFiles())
{
}

bool AutostartEntry::enabled() const
{
    if (const auto own = entryEnabled(m_file))
        return *own;
    for (const auto& file : m_systemFiles) {
        if (const auto system = entryEnabled(file))
            return *system;
    }
    return false;
}

std::string AutostartEntry::quotedArgument(std::string_view argument)
{
    if (Utf8Text::replacingInvalid(argument) != argument)
        throw std::invalid_argument("The path is not UTF-8.");
    std::string quoted = "\"";
    for (const char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw std::invalid_argument("The path holds a control character.");
        // The quoting's backslash is itself escaped for the string value, so it is written twice.
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string AutostartEntry::contents() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tallyvane\n"
           "Exec="
        + quotedArgument(m_executable.string())
        + "\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

void AutostartEntry::enable() const
{
    const auto text = contents();
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    if (error)
        throw std::system_error(error);
    AppFiles::writeBytes(text, m_file);
}

bool AutostartEntry::mend() const
{
    // Only the user's own entry is mended: a system entry is the package's.
    if (!entryEnabled(m_file).value_or(false))
        return false;
    const auto text = AppFiles::readBytes(m_file, kMaxReadBytes).value_or(std::string());
    const auto exec = execValue(text);
    if (m_executable.empty() || (exec && *exec == quotedArgument(m_executable.string())))
        return false;
    // Another copy's entry (a build folder, an image) is the user's choice while that copy is there.
    if (exec) {
        const std::string program = execProgram(*exec);
        const char* path = std::getenv("PATH");
        if (program.find('/') != std::string::npos ? isExecutableFile(program)
                                                   : !program.empty() && foundOnPath(program, path ? path : "", "/"))
            return false;
    }
    enable();
    return true;
}

void AutostartEntry::disable() const
{
    std::error_code error;
    std::filesystem::remove(m_file, error);
    if (error)
        throw std::system_error(error);
}

} // namespace tallyvane
