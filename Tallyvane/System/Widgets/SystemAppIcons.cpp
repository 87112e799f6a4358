#include "Tallyvane/System/Widgets/SystemAppIcons.h"

#include <chrono>
#include <filesystem>

#include "MeterCore/ProcessAttribution.h"
#include "MeterCore/Utf8Text.h"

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
    return Utf8Text::asciiLowercase(application.id) == Utf8Text::asciiLowercase(name) || application.name == name
        || (application.startupWMClass && *application.startupWMClass == name)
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

// A group name that can be a desktop id: one plain file name, as installed() takes it.
bool mayBeDesktopId(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find(' ') == std::string::npos;
}

} // namespace

SystemAppIcons::SystemAppIcons(std::shared_ptr<const DesktopApplicationSource> applications, const Clock& clock)
    : m_applications(std::move(applications))
    , m_clock(clock)
    , m_iconCacheClearedAt(Date::min())
{
}

// A walk still running is waited for: it reads the source this object shares, never this object.
SystemAppIcons::~SystemAppIcons() = default;

QIcon SystemAppIcons::icon(const std::string& name)
{
    return answer(name).icon;
}

std::string SystemAppIcons::displayName(const std::string& name)
{
    return answer(name).name;
}

void SystemAppIcons::settle()
{
    if (m_walk.valid())
        m_walk.wait();
    takeArrivedWalk();
}

void SystemAppIcons::takeArrivedWalk()
{
    if (!m_walk.valid() || m_walk.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    m_running = m_walk.get();
    // Names missed while the walk ran may match now.
    m_iconCache.clear();
}

const SystemAppIcons::Answer& SystemAppIcons::answer(const std::string& name)
{
    takeArrivedWalk();
    const auto now = m_clock.now();
    if (m_iconCacheClearedAt == Date::min() || now - m_iconCacheClearedAt > Seconds(kCacheSeconds)) {
        m_iconCache.clear();
        m_iconCacheClearedAt = now;
        if (m_applications && !m_walk.valid()) {
            ++m_walks;
            m_walk
                = std::async(std::launch::async, [applications = m_applications] { return applications->running(); });
        }
    }
    if (const auto found = m_iconCache.find(name); found != m_iconCache.end())
        return found->second;
    return m_iconCache.emplace(name, lookUp(name)).first->second;
}

SystemAppIcons::Answer SystemAppIcons::lookUp(const std::string& name)
{
    if (name == ProcessAttribution::commandLineGroup)
        return { QIcon::fromTheme(QStringLiteral("utilities-terminal")), name };
    if (!m_applications)
        return { {}, name };
    // A file read or two; the group of a desktop application is named by its id.
    // A snap's group is its name; its entries are "<snap>_<app>", the main one "<snap>_<snap>".
    if (mayBeDesktopId(name)) {
        for (const auto& id : { name, name + "_" + name }) {
            if (const auto installed = m_applications->installed(id))
                return { themeIcon(installed->icon), installed->name.empty() ? name : installed->name };
        }
    }
    for (const auto& application : m_running) {
        if (matches(application, name))
            return { themeIcon(application.icon),
                Utf8Text::asciiLowercase(application.id) == Utf8Text::asciiLowercase(name) && !application.name.empty()
                    ? application.name
                    : name };
    }
    return { {}, name };
}

} // namespace tallyvane
