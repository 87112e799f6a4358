#pragma once

#include <functional>
#include <optional>
#include <string>

#include "BandwidthCore/DesktopApplication.h"

namespace tallyvane {

// Asks a running desktop application of this user to quit, the way its own Quit command would:
// through the desktop's application interface on the session bus where the application offers
// it. An application is never signalled, let alone killed; where no polite way exists the
// desktop's system monitor opens instead, so the user decides there.
namespace ApplicationQuit {

struct Desktop {
    // Sends the application's "quit" action; `done` reports whether it was accepted.
    std::function<void(const DesktopApplication&, std::function<void(bool accepted)> done)> quitAction;
    std::function<void()> openSystemMonitor;
};

// The first running application whose Name equals `name`, else whose entry file name does; exact,
// case-sensitive comparison.
std::optional<DesktopApplication> find(const DesktopApplicationSource& applications, const std::string& name);

void ask(const DesktopApplicationSource& applications, const std::string& name, const Desktop& desktop);

// The session bus and the first system monitor installed.
Desktop standardDesktop();

} // namespace ApplicationQuit

} // namespace tallyvane
