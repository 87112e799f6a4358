#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallyvane {

// One network interface as the platform lists it, with its cumulative 64-bit byte counters.
struct InterfaceCounters {
    std::string name;
    bool up = false;
    bool loopback = false;
    // Backed by a hardware device: wired and wireless adapters, not bridges, veth pairs or tunnels.
    bool physical = false;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
    // Carries a default route: the machine's way out, of whatever kind.
    bool defaultRoute = false;
    bool operator==(const InterfaceCounters&) const = default;
};

// The platform's interface list; one implementation per platform.
class InterfaceCounterSource {
public:
    virtual ~InterfaceCounterSource() = default;
    // No value when the list cannot be read.
    virtual std::optional<std::vector<InterfaceCounters>> read() const = 0;
};

} // namespace tallyvane
