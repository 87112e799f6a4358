#pragma once

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>

#include "MeterCore/Clock.h"
#include "MeterCore/Date.h"
#include "MeterCore/DesktopApplication.h"

namespace tallyvane {

// The icon and the shown name of an application by its group name in the top lists. Groups of
// desktop applications are named by their desktop id ("org.gnome.Nautilus"), so the installed
// entry of that id answers first: its Icon and its Name. "Command-line tools" shows the terminal's
// theme icon. Any other name takes the icon of the first running desktop application whose id,
// Name, window class or executable's base name equals it (ids in any case).
//
// The running applications are walked on a worker thread, never on the caller's: a walk starts
// when the cache is emptied (at most once a minute) and its answer replaces the former list when
// it has arrived; until the first arrives only installed entries answer. Answers, a missing icon
// included, are kept until the cache is emptied. Main thread only.
class SystemAppIcons {
public:
    static constexpr double kCacheSeconds = 60;

    SystemAppIcons(std::shared_ptr<const DesktopApplicationSource> applications, const Clock& clock = Clock::system());
    ~SystemAppIcons();

    // A null icon when there is none.
    QIcon icon(const std::string& name);
    // The installed entry's Name for a desktop id, else `name` as it stands.
    std::string displayName(const std::string& name);

    // How many walks of the running applications were started (tests).
    int walks() const { return m_walks; }
    // Waits for a started walk and takes its answer (tests).
    void settle();

private:
    struct Answer {
        QIcon icon;
        std::string name;
    };
    const Answer& answer(const std::string& name);
    Answer lookUp(const std::string& name);
    void takeArrivedWalk();

    std::shared_ptr<const DesktopApplicationSource> m_applications;
    const Clock& m_clock;
    std::map<std::string, Answer, std::less<>> m_iconCache;
    Date m_iconCacheClearedAt;
    std::vector<DesktopApplication> m_running;
    std::future<std::vector<DesktopApplication>> m_walk;
    int m_walks = 0;
};

} // namespace tallyvane
