#pragma once

namespace tallyvane {

// The whole-machine collector the central model starts with its settings and stops on sleep and at
// the end; the system monitor is one. `includeWiFi` follows the bandwidth meter's collect switch.
class MachineCollector {
public:
    virtual ~MachineCollector() = default;
    // Does nothing while running, whatever the flag.
    virtual void start(bool includeWiFi) = 0;
    virtual void restart(bool includeWiFi) = 0;
    virtual void stop() = 0;
};

} // namespace tallyvane
