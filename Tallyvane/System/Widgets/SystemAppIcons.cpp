#include "Tallyvane/System/Widgets/SystemAppIcons.h"

#include <filesystem>

#include "BandwidthCore/DesktopApplication.h"
#include "MeterCore/ProcessAttribution.h"

namespace tallyvane {

namespace {

// The first word of an Exec line, without its folder.
std::string executableBaseName(const std::string& exec)
{
    const auto end = exec.find(' ');
    return std::filesystem::path(exec.substr(0, end)).filename().string();
}

bool matches(const DesktopApplication& application, const std::string& name)
{
    return application.name == name || (application.startupWMClass && *application.startupWMClass == name)
        || (application.exec && executableBaseName(*application.exec) == name);
}

QIcon themeIcon(const std::optional<std::string>& icon)
{
    if (!icon || icon->empty())
        return {};
    const auto text = QString::fromStdString(*icon);
    // An entry may name a file instead of a theme icon.
    if (std::filesystem::path(*icon).is_absolute())
        return QIcon(text);
    return QIcon::fromTheme(text);
}

} // namespace

SystemAppIcons::SystemAppIcons(std::shared_ptr<const DesktopApplicationSource> applications, const Clock& clock)
    : m_applications(std::move(applications))
    , m_clock(clock)
    , m_clearedAt(Date::min())
{
}

SystemAppIcons::~SystemAppIcons() = default;

QIcon SystemAppIcons::icon(const std::string& name)
{
    const auto now = m_clock.now();
    if (m_clearedAt == Date::min() || now - m_clearedAt > Seconds(kCacheSeconds)) {
        m_cache.clear();
        m_clearedAt = now;
    }
    if (const auto found = m_cache.find(name); found != m_cache.end())
        return found->second;
    auto answer = lookUp(name);
    m_cache.emplace(name, answer);
    return answer;
}

QIcon SystemAppIcons::lookUp(const std::string& name)
{
    if (name == ProcessAttribution::commandLineGroup)
        return QIcon::fromTheme(QStringLiteral("utilities-terminal"));
    if (!m_applications)
        return {};
    ++m_walks;
    for (const auto& application : m_applications->running())
        if (matches(application, name))
            return themeIcon(application.icon);
    return {};
}

} // namespace tallyvane
