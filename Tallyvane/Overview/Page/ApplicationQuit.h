#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "MeterCore/DesktopApplication.h"

namespace tallyvane {

// Asks a running desktop application of this user to quit, the way its own Quit command would:
// through the desktop's application interface on the session bus where the application offers
// it, else by asking its windows to close. An application is never signalled, let alone killed;
// where no polite way exists the desktop's system monitor opens instead, so the user decides there.
namespace ApplicationQuit {

struct Desktop {
    // Sends the application's "quit" action; `done` reports whether it was accepted.
    std::function<void(const DesktopApplication&, std::function<void(bool accepted)> done)> quitAction;
    // Asks the top-level windows of the processes `owned` accepts to close; how many were asked.
    std::function<std::size_t(const std::function<bool(std::int64_t pid)>& owned)> closeWindows;
    std::function<void()> openSystemMonitor;
};

// The first running application whose Name equals `name`, else whose entry file name does; exact,
// case-sensitive comparison.
std::optional<DesktopApplication> find(const DesktopApplicationSource& applications, const std::string& name);

// Whether process `pid` is this user's and runs as the application `id`.
bool runsAs(const DesktopApplicationSource& applications, std::int64_t pid, const std::string& id);

// The quit action, else a close request to the application's windows when it has any, else the
// system monitor. `applications` must outlive the bus's answer.
void ask(const DesktopApplicationSource& applications, const std::string& name, const Desktop& desktop);

// The session bus, the windows on the X display and the first system monitor installed.
Desktop standardDesktop();

} // namespace ApplicationQuit

} // namespace tallyvane
