#include "Platform/Linux/AutostartEntry.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "MeterCore/AppFiles.h"
#include "MeterCore/Utf8Text.h"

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

} // namespace

std::filesystem::path AutostartEntry::standardFile(std::string_view applicationId)
{
    return AppFiles::configHome() / "autostart" / (std::string(applicationId) + ".desktop");
}

std::filesystem::path AutostartEntry::ownExecutable()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

AutostartEntry::AutostartEntry(std::filesystem::path file, std::filesystem::path executable)
    : m_file(std::move(file))
    , m_executable(std::move(executable))
{
}

AutostartEntry::AutostartEntry()
    : AutostartEntry(standardFile(), ownExecutable())
{
}

bool AutostartEntry::enabled() const
{
    const auto text = AppFiles::readBytes(m_file, kMaxReadBytes);
    if (!text)
        return false;
    // Keys before the first group header belong to no group; Hidden counts in the main group only.
    bool mainGroup = false;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.starts_with('['))
            mainGroup = line.starts_with("[Desktop Entry]");
        else if (mainGroup && hiddenLine(line))
            return false;
    }
    return true;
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

void AutostartEntry::disable() const
{
    std::error_code error;
    std::filesystem::remove(m_file, error);
    if (error)
        throw std::system_error(error);
}

} // namespace tallyvane
