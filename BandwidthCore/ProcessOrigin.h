#pragma once

#include <optional>
#include <string>

#include "MeterCore/ProcessReading.h"

namespace tallyvane {

// Where a process runs, as far as the traffic rows tell it.
struct ProcessPlace {
    bool daemon = false; // ProcessAttribution::isDaemon: its unit tells, never its name
    std::optional<std::string> application; // ProcessAttribution::applicationId
    bool operator==(const ProcessPlace&) const = default;
};

// What grouping a process into its application and explaining it need, read while the process
// held a socket, so that its traffic is still grouped and identified after it has exited.
struct ProcessOrigin {
    std::optional<std::string> path; // the executable
    std::string label; // the command-line label (ProcessAttribution::commandLabel)
    std::optional<std::string> cgroup; // the unified cgroup path
    std::optional<std::string> sandboxApp; // the Flatpak application id or Snap name
    std::optional<std::string> script; // the script an interpreter or shell runs (ProcessReading::script)
    bool operator==(const ProcessOrigin&) const = default;

    // A reading with what placing a process in its group asks (ProcessAttribution::applicationId,
    // isDaemon): no figures, no pid.
    ProcessReading reading() const;
    ProcessPlace place() const;
};

} // namespace tallyvane
