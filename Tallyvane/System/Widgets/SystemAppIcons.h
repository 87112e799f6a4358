#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QIcon>

#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"

namespace tallyvane {

class DesktopApplicationSource;

// The icon of an application by its display name in the top lists: "Command-line tools" shows the
// terminal's theme icon; any other name the theme icon of the first running desktop application
// whose Name, window class or executable's base name equals it. Answers, a missing icon included,
// are kept until the whole cache is emptied, at most once a minute, so the running applications
// are walked at most once per name per minute. Main thread only.
class SystemAppIcons {
public:
    static constexpr double kCacheSeconds = 60;

    SystemAppIcons(std::shared_ptr<const DesktopApplicationSource> applications, const Clock& clock = Clock::system());
    ~SystemAppIcons();

    // A null icon when there is none.
    QIcon icon(const std::string& name);
    // How often the running applications were walked (tests).
    int walks() const { return m_walks; }

private:
    QIcon lookUp(const std::string& name);

    std::shared_ptr<const DesktopApplicationSource> m_applications;
    const Clock& m_clock;
    std::map<std::string, QIcon, std::less<>> m_cache;
    Date m_clearedAt;
    int m_walks = 0;
};

} // namespace tallyvane
